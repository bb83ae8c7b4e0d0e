import QtQuick
import Quillmaren

// An ongoing call: app, duration, and the microphone state.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: 54
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, 0.06)
    Rectangle {
        id: icon
        x: Design.cardPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 17
        color: Design.islandGreen
        Symbol { anchors.centerIn: parent; name: "phone.fill"; size: 16 }
    }
    Column {
        x: icon.x + icon.width + 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text { text: c.card.title; textFormat: Text.PlainText; color: "white"; font.pixelSize: 12; font.weight: Font.DemiBold }
        Text {
            text: (c.view.now, c.view.callText())
            textFormat: Text.PlainText
            color: c.card.flag ? Design.islandRed : Design.islandGreen
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
    Symbol {
        anchors.right: parent.right
        anchors.rightMargin: Design.cardPadding
        anchors.verticalCenter: parent.verticalCenter
        name: c.card.symbol
        color: c.card.flag ? Design.islandRed : "white"
        size: 16
    }
}
