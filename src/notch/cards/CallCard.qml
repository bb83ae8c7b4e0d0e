pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// An ongoing call: the application with a phone or camera badge, the call's length (and whether
// the microphone is off), and two round buttons: microphone, and the call application.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    readonly property var face: card.face
    implicitHeight: Math.max(icon.height, buttons.implicitHeight) + 20
    radius: Design.islandCardRadius
    color: Qt.rgba(0.19, 0.82, 0.35, 0.12)
    Item {
        id: icon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        // The application's own icon, else a phone on green.
        AppIconItem {
            id: appIcon
            anchors.fill: parent
            app: c.face.app
        }
        Rectangle {
            visible: !appIcon.found
            anchors.fill: parent
            radius: 17
            color: Design.islandGreen
            Symbol { anchors.centerIn: parent; name: "phone.fill"; size: 16 }
        }
        Rectangle {
            x: parent.width - width + 3
            y: parent.height - height + 3
            width: 15
            height: 15
            radius: 7.5
            color: Design.islandGreen
            border.color: "black"
            border.width: 1
            Symbol { anchors.centerIn: parent; name: c.face.badge; size: 8 }
        }
    }
    Column {
        x: icon.x + icon.width + 10
        width: buttons.x - x - 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: c.card.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "callDuration"
            text: (c.view.now, c.view.callText())
            textFormat: Text.PlainText
            color: c.face.muted ? Design.islandRed : Design.islandGreen
            font.pixelSize: 11
            font.weight: Font.Medium
        }
    }
    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Repeater {
            model: [{ action: "mute", symbol: c.face.micSymbol, caption: c.face.micCaption,
                      fill: c.face.muted ? Design.islandRed : Qt.rgba(1, 1, 1, 0.18) },
                    { action: "open", symbol: "arrow.up.forward.app.fill", caption: c.face.openCaption,
                      fill: Qt.rgba(1, 1, 1, 0.18) }]
            delegate: Item {
                id: round
                required property var modelData
                objectName: "call-" + round.modelData.action
                width: Math.max(32, caption.implicitWidth)
                height: 32 + 2 + caption.implicitHeight
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 32
                    height: 32
                    radius: 16
                    color: round.modelData.fill
                    Symbol { anchors.centerIn: parent; name: round.modelData.symbol; size: 13 }
                }
                Text {
                    id: caption
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    text: round.modelData.caption
                    textFormat: Text.PlainText
                    color: Design.islandGrey
                    font.pixelSize: 9
                    font.weight: Font.Medium
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: round.modelData.action === "mute" ? c.view.callMute() : c.view.callOpen()
                }
                // The caption is the button's tooltip too.
                HoverHandler { id: roundHover }
                IslandTip {
                    objectName: "callTip-" + round.modelData.action
                    hovered: roundHover.hovered
                    alignRight: true
                    text: round.modelData.caption
                }
            }
        }
    }
}
