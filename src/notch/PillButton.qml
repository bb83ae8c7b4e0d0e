import QtQuick
import Quillmaren

// A small pill with a title, on faint white.
Rectangle {
    id: p
    property string title
    property color tint: "white"
    property color fill: Qt.rgba(1, 1, 1, 0.12)
    property real fontSize: 11
    signal clicked()
    implicitWidth: label.implicitWidth + 16
    implicitHeight: 22
    radius: height / 2
    color: p.fill
    Text {
        id: label
        anchors.centerIn: parent
        text: p.title
        textFormat: Text.PlainText
        font.pixelSize: p.fontSize
        font.weight: Font.DemiBold
        color: p.tint
    }
    MouseArea { anchors.fill: parent; onClicked: p.clicked() }
}
