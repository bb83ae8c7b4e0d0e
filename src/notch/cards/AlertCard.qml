import QtQuick
import Quillmaren

// A failed CI job: what failed and why, a log hint and a close button.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: Math.max(36, texts.implicitHeight) + 20
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 0.27, 0.23, 0.14)
    HoverHandler { id: hover }
    MouseArea { anchors.fill: parent; onClicked: c.view.openAlert(c.card.id) }
    IslandTip { hovered: hover.hovered && !closeHover.hovered; text: c.card.tooltip }
    Symbol {
        id: icon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: "xmark.octagon.fill"
        color: Design.islandRed
        size: 16
    }
    Column {
        id: texts
        x: 36
        width: c.width - 36 - 10 - 18 - (pill.visible ? pill.width + 10 : 0) - 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: c.card.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            elide: Text.ElideRight
            text: c.card.subtitle
            textFormat: Text.PlainText
            color: Design.islandGrey
            font.pixelSize: 11
        }
    }
    Rectangle {
        id: pill
        visible: c.card.hasLog
        anchors.right: close.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: logText.implicitWidth + 16
        height: 20
        radius: 10
        color: Qt.rgba(1, 0.27, 0.23, hover.hovered ? 0.3 : 0.18)
        Text {
            id: logText
            anchors.centerIn: parent
            text: c.view.tr("Xem log")
            textFormat: Text.PlainText
            color: Design.islandRed
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
    Item {
        id: close
        width: 18
        height: 18
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        Symbol { anchors.centerIn: parent; name: "xmark"; color: Design.islandGrey; size: 10 }
        MouseArea { anchors.fill: parent; onClicked: c.view.dismissAlert(c.card.id) }
        HoverHandler { id: closeHover }
        IslandTip { hovered: closeHover.hovered; alignRight: true; text: c.view.tr("Ẩn thông báo") }
    }
}
