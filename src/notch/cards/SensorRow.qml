import QtQuick
import Quillmaren

// Microphone and camera use, each marked by a pulsing symbol; the microphones on one line.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    readonly property bool mic: c.card.texts[0].length > 0
    readonly property bool camera: c.card.texts[1].length > 0
    implicitHeight: 30
    radius: 10
    color: Qt.rgba(1, 1, 1, 0.06)
    // One pulse for both marks, from the declared 1: an animation with a target, since a value
    // source cannot share its property with a declared value.
    property real pulse: 1
    SequentialAnimation {
        running: true
        loops: Animation.Infinite
        NumberAnimation { target: c; property: "pulse"; to: 0.35; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { target: c; property: "pulse"; to: 1; duration: 700; easing.type: Easing.InOutQuad }
    }
    Row {
        x: 10
        width: c.width - 20
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
        Symbol { visible: c.mic; name: "mic.fill"; color: Design.islandOrange; size: 12; opacity: c.pulse }
        Text {
            visible: c.mic
            width: Math.min(implicitWidth, parent.width - 20 - (c.camera ? cameraText.implicitWidth + 40 : 0))
            elide: Text.ElideRight
            maximumLineCount: 1
            text: c.card.texts[0]
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.85)
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        Symbol { visible: c.camera; name: "video.fill"; color: Design.islandGreen; size: 12; opacity: c.pulse }
        Text {
            id: cameraText
            visible: c.camera
            text: c.card.texts[1]
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.85)
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
}
