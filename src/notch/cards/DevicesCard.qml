pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// The connected devices as a strip of small chips: symbol, then the name or the lowest battery.
Flickable {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: strip.implicitHeight
    contentWidth: strip.implicitWidth
    contentHeight: strip.implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentWidth > width
    clip: interactive

    Row {
        id: strip
        spacing: 6
        Repeater {
            model: c.card.rows
            delegate: Rectangle {
                id: chip
                required property var modelData
                objectName: "deviceChip-" + modelData.id
                implicitWidth: row.implicitWidth + 14
                implicitHeight: row.implicitHeight + 6
                width: implicitWidth
                height: implicitHeight
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.07)
                Row {
                    id: row
                    x: 7
                    y: 3
                    spacing: 4
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.symbol
                        color: c.card.tint
                        size: 11
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.text
                        textFormat: Text.PlainText
                        width: chip.modelData.name ? Math.min(implicitWidth, 70) : implicitWidth
                        elide: Text.ElideRight
                        color: chip.modelData.low ? "#FF453A" : Qt.rgba(1, 1, 1, 0.85)
                        font.pixelSize: 10
                        font.weight: Font.Medium
                    }
                }
                HoverHandler { id: hover }
                IslandTip { hovered: hover.hovered; text: chip.modelData.tooltip }
            }
        }
    }
}
