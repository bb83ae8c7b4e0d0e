import QtQuick
import Quillmaren

// A thin progress bar on a faint track: never thinner than a 3-wide dot (also at 0 %), an estimate
// drawn lighter, and every change eased over half a second.
Item {
    id: l
    property real value: 0
    property bool estimated: false
    property color tint: "white"
    implicitHeight: 3
    height: 3
    property real fraction: Math.max(0, Math.min(1, l.value))
    Behavior on fraction { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
    Rectangle { anchors.fill: parent; radius: 1.5; color: Qt.rgba(1, 1, 1, 0.1) }
    Rectangle {
        objectName: "progressBar"
        height: parent.height
        radius: 1.5
        width: Math.max(3, l.width * l.fraction)
        color: l.tint
        opacity: l.estimated ? 0.6 : 1
    }
}
