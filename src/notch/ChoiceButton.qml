import QtQuick
import Quillmaren

// A capsule text button: white with black text when primary, faint white otherwise.
Rectangle {
    id: b
    property string title
    property bool primary: false
    property int buttonHeight: Design.choiceHeight
    property int inset: 11
    signal clicked()
    implicitWidth: label.implicitWidth + 2 * inset
    implicitHeight: buttonHeight
    radius: height / 2
    color: primary ? "white" : Qt.rgba(1, 1, 1, 0.16)
    Text {
        id: label
        anchors.centerIn: parent
        text: b.title
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: b.primary ? "black" : "white"
    }
    MouseArea { anchors.fill: parent; onClicked: b.clicked() }
}
