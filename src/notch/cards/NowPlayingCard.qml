pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// What plays: title, artist, position and the player's name.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: 64
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, 0.06)
    Symbol { id: art; x: Design.cardPadding; anchors.verticalCenter: parent.verticalCenter; name: "music.note"; color: Design.islandGreen; size: 28 }
    Column {
        x: art.x + art.width + 10
        width: controls.x - x - 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text { width: parent.width; elide: Text.ElideRight; text: c.card.title; textFormat: Text.PlainText; color: "white"; font.pixelSize: 13; font.weight: Font.DemiBold }
        Text { width: parent.width; elide: Text.ElideRight; text: c.card.subtitle; textFormat: Text.PlainText; color: Design.islandGrey; font.pixelSize: 11 }
        Item {
            width: parent.width
            height: 3
            Rectangle { anchors.fill: parent; radius: 1.5; color: Qt.rgba(1, 1, 1, 0.15) }
            Rectangle { height: parent.height; radius: 1.5; width: parent.width * c.card.fraction; color: "white" }
        }
    }
    // Previous, play or pause, next: sent to the player that is followed.
    Row {
        id: controls
        objectName: "mediaControls"
        anchors.right: parent.right
        anchors.rightMargin: Design.cardPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Repeater {
            model: [{ command: "previous", symbol: "backward.fill" },
                    { command: "toggle", symbol: c.card.flag ? "pause.fill" : "play.fill" },
                    { command: "next", symbol: "forward.fill" }]
            delegate: Rectangle {
                id: button
                required property var modelData
                objectName: "media-" + button.modelData.command
                width: 28
                height: 28
                radius: 14
                color: Qt.rgba(1, 1, 1, button.modelData.command === "toggle" ? 0.18 : 0.08)
                Symbol { anchors.centerIn: parent; name: button.modelData.symbol; color: "white"; size: 13 }
                MouseArea { anchors.fill: parent; onClicked: c.view.media(button.modelData.command) }
            }
        }
    }
}
