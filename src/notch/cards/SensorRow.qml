import QtQuick
import Quillmaren

// Microphone and camera use.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: 30
    radius: 10
    color: Qt.rgba(1, 1, 1, 0.06)
    Row {
        x: 10
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
        Symbol { visible: c.card.texts[0].length > 0; name: "mic.fill"; color: Design.islandOrange; size: 12 }
        Text { visible: c.card.texts[0].length > 0; text: c.card.texts[0]; textFormat: Text.PlainText; color: Qt.rgba(1, 1, 1, 0.85); font.pixelSize: 11; font.weight: Font.Medium }
        Symbol { visible: c.card.texts[1].length > 0; name: "video.fill"; color: Design.islandGreen; size: 12 }
        Text { visible: c.card.texts[1].length > 0; text: c.card.texts[1]; textFormat: Text.PlainText; color: Qt.rgba(1, 1, 1, 0.85); font.pixelSize: 11; font.weight: Font.Medium }
    }
}
