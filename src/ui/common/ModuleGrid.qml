import QtQuick
import Quillmaren

// The module tiles by group, each with its switch. `described` gives the wizard's tiles: the
// symbol in the accent colour and the module's description under its title.
Column {
    id: grid
    property var groups: []
    property int columns: 2
    property bool described: false
    signal toggled(string id, bool on)
    spacing: 10
    Repeater {
        model: Design.rowsOf(grid.groups, { grid: grid, width: grid.width, columns: grid.columns, described: grid.described })
        Column {
            id: group
            required property var modelData
            spacing: group.modelData.described ? 4 : 6
            width: group.modelData.width
            PaneText { text: group.modelData.d.title; secondary: true; font.pixelSize: Design.smallFontSize; font.weight: Font.DemiBold }
            Grid {
                columns: group.modelData.columns
                columnSpacing: 8
                rowSpacing: 6
                Repeater {
                    model: Design.rowsOf(group.modelData.d.tiles, { grid: group.modelData.grid, described: group.modelData.described, width: (group.modelData.width - (group.modelData.columns - 1) * 8) / group.modelData.columns })
                    Rectangle {
                        id: tile
                        required property var modelData
                        readonly property bool described: tile.modelData.described
                        width: tile.modelData.width
                        height: tile.described ? 45 : 40
                        radius: tile.described ? Design.cardRadius : 10
                        color: Design.cardFill
                        HoverHandler { id: tileHover; enabled: !tile.described }
                        PaneTip { shown: tileHover.hovered; text: tile.modelData.d.blurb }
                        Item {
                            id: mark
                            x: tile.described ? 8 : 10
                            width: tile.described ? 22 : 24
                            height: 24
                            anchors.verticalCenter: parent.verticalCenter
                            Rectangle {
                                visible: !tile.described
                                anchors.fill: parent
                                radius: 6
                                color: tile.modelData.d.on ? Design.accent : Qt.rgba(0.56, 0.56, 0.58, 0.5)
                            }
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: tile.modelData.d.symbol
                                size: tile.described ? 15 : 12
                                color: tile.described ? Design.accentText : "white"
                            }
                        }
                        Column {
                            anchors.left: mark.right
                            anchors.leftMargin: tile.described ? 8 : 10
                            anchors.right: toggle.left
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 1
                            PaneText {
                                width: parent.width
                                text: tile.modelData.d.title
                                secondary: !tile.described && !tile.modelData.d.on
                                font.pixelSize: tile.described ? Design.smallFontSize : Design.fontSize
                                font.weight: tile.described ? Font.DemiBold : Font.Normal
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                            }
                            PaneText {
                                visible: tile.described
                                width: parent.width
                                text: tile.modelData.d.blurb
                                secondary: true
                                font.pixelSize: 10
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                        PaneSwitch {
                            id: toggle
                            objectName: "moduleSwitch_" + tile.modelData.d.id
                            anchors.right: parent.right
                            anchors.rightMargin: tile.described ? 8 : 10
                            anchors.verticalCenter: parent.verticalCenter
                            small: true
                            Accessible.name: tile.modelData.d.title
                            checked: tile.modelData.d.on
                            onToggled: tile.modelData.grid.toggled(tile.modelData.d.id, toggle.checked)
                        }
                    }
                }
            }
        }
    }
}
