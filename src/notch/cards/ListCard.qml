pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// A card of names: shelf files, upcoming events, devices, the camera mirror.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: Math.max(36, col.implicitHeight + 16)
    radius: Design.islandCardRadius
    color: card.flag ? Qt.rgba(0.04, 0.52, 1, 0.18) : Qt.rgba(1, 1, 1, 0.06)
    border.color: card.flag ? Design.islandBlue : "transparent"
    Symbol {
        id: icon
        x: Design.cardPadding
        y: 10
        size: 16
        color: Design.islandGrey
        name: c.card.kind === "shelf" ? "tray.full.fill"
            : c.card.kind === "events" ? "calendar"
            : c.card.kind === "mirror" ? "person.crop.square" : "headphones"
    }
    Column {
        id: col
        x: icon.x + 26
        y: 8
        width: c.width - x - Design.cardPadding
        Repeater {
            model: c.card.texts
            delegate: Text {
                required property string modelData
                width: col.width
                elide: Text.ElideMiddle
                text: modelData
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 12
            }
        }
    }
    Item {
        visible: c.card.kind === "mirror"
        width: 18
        height: 18
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        Symbol { anchors.centerIn: parent; name: "xmark"; color: Design.islandGrey; size: 10 }
        MouseArea { anchors.fill: parent; onClicked: c.view.closeMirror() }
    }
}
