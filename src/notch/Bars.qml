pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// Equaliser bars for what plays: three capsules swinging between 3 and 11 pt, redrawn at most 30
// times a second and only while shown.
Row {
    id: b
    property color color: "white"
    property bool running: visible
    spacing: 1.5
    height: 12
    BarsClock { id: clock; running: b.running }
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            width: 2.5
            height: clock.heights[index]
            radius: 1.25
            color: b.color
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
