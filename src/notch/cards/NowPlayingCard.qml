pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// What plays: the cover, title, artist and player, previous / play or pause / next, the offer to
// turn on control in a browser, and the seek bar.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    readonly property var face: card.face
    implicitHeight: Math.max(46, info.implicitHeight) + 20
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, 0.06)
    Behavior on implicitHeight { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

    // The cover, else the player's mark, clipped to a rounded square.
    Item {
        id: art
        objectName: "mediaArt"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 46
        height: 46
        // Without a cover (or until it has loaded): the player's own icon.
        ItemIcon {
            objectName: "mediaPlayerIcon"
            anchors.centerIn: parent
            visible: !cover.loaded
            icon: c.face.artIcon
            size: 46
        }
        ArtworkItem {
            id: cover
            anchors.fill: parent
            radius: 0.22 * width
            source: c.face.artwork
        }
        // A click brings the player forward (where it can be).
        MouseArea { anchors.fill: parent; onClicked: c.view.media("raise") }
        HoverHandler { id: artHover }
        IslandTip { hovered: artHover.hovered; text: c.face.artTip }
    }
    Column {
        id: info
        x: art.x + art.width + 12
        width: controls.x - x - 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: c.card.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Row {
            width: parent.width
            spacing: 5
            ItemIcon { icon: c.face.appIcon; size: 12; anchors.verticalCenter: parent.verticalCenter }
            Text {
                width: parent.width - 17
                elide: Text.ElideRight
                text: c.card.subtitle
                textFormat: Text.PlainText
                color: Design.islandGrey
                font.pixelSize: 11
            }
        }
        // A browser that keeps its tabs to itself: the way to turn on control.
        Item {
            visible: c.face.enableControl
            width: offer.width
            height: 20
            Rectangle {
                id: offer
                objectName: "mediaEnableControl"
                y: 2
                width: offerRow.implicitWidth + 16
                height: 18
                radius: 9
                color: "#FFD60A"
                Row {
                    id: offerRow
                    anchors.centerIn: parent
                    spacing: 5
                    Symbol { name: "hand.tap.fill"; color: "#000000"; size: 9; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: c.face.enableText; textFormat: Text.PlainText; color: "black"; font.pixelSize: 10; font.weight: Font.DemiBold }
                    Symbol { name: "chevron.right"; color: "#000000"; size: 8; anchors.verticalCenter: parent.verticalCenter }
                }
                MouseArea { anchors.fill: parent; onClicked: c.view.media("enableControl") }
                HoverHandler { id: enableHover }
                IslandTip { hovered: enableHover.hovered; text: c.face.enableTip }
            }
        }
        SeekBar {
            objectName: "seekBar"
            visible: c.face.seekBar
            width: parent.width
            position: c.face.position
            duration: c.face.duration
            playing: c.card.flag
            seekable: c.face.seek
            tint: c.face.tint
            onSeekTo: seconds => c.view.seek(seconds)
        }
    }
    // Previous, play or pause, next: sent to the player that is followed.
    Row {
        id: controls
        objectName: "mediaControls"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Repeater {
            model: [{ command: "previous", symbol: "backward.fill", size: 12 },
                    { command: "toggle", symbol: c.face.playSymbol, size: 16 },
                    { command: "next", symbol: "forward.fill", size: 12 }]
            delegate: Item {
                id: button
                required property var modelData
                objectName: "media-" + button.modelData.command
                width: 24
                height: 24
                Symbol { anchors.centerIn: parent; name: button.modelData.symbol; color: "white"; size: button.modelData.size }
                MouseArea { anchors.fill: parent; onClicked: c.view.media(button.modelData.command) }
            }
        }
    }
}
