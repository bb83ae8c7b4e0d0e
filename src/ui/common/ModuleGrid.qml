import QtQuick
import QtQuick.Controls
import Quillmaren

// The module tiles by group, each with its switch.
Column {
    id: grid
    property var groups: []
    property int columns: 2
    signal toggled(string id, bool on)
    spacing: 10
    Repeater {
        model: Design.rowsOf(grid.groups, { grid: grid, width: grid.width, columns: grid.columns })
        Column {
            id: group
            required property var modelData
            spacing: 6
            width: group.modelData.width
            PaneText { text: group.modelData.d.title; secondary: true; font.pixelSize: Design.smallFontSize; font.bold: true }
            Grid {
                columns: group.modelData.columns
                columnSpacing: 8
                rowSpacing: 6
                Repeater {
                    model: Design.rowsOf(group.modelData.d.tiles, { grid: group.modelData.grid, width: (group.modelData.width - (group.modelData.columns - 1) * 8) / group.modelData.columns })
                    Rectangle {
                        id: tile
                        required property var modelData
                        width: tile.modelData.width
                        height: 40
                        radius: 10
                        color: Design.cardFill
                        ToolTip.visible: tileMouse.containsMouse
                        ToolTip.text: tile.modelData.d.blurb
                        MouseArea { id: tileMouse; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                        Rectangle {
                            id: square
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24; height: 24; radius: 6
                            color: tile.modelData.d.on ? Design.accent : Qt.rgba(0.56, 0.56, 0.58, 0.5)
                            SymbolIcon { anchors.centerIn: parent; name: tile.modelData.d.symbol; size: 12; color: "white" }
                        }
                        PaneText {
                            anchors.left: square.right
                            anchors.leftMargin: 10
                            anchors.right: toggle.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.modelData.d.title
                            secondary: !tile.modelData.d.on
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                        }
                        Switch {
                            id: toggle
                            objectName: "moduleSwitch_" + tile.modelData.d.id
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            scale: 0.75
                            checked: tile.modelData.d.on
                            onToggled: tile.modelData.grid.toggled(tile.modelData.d.id, toggle.checked)
                        }
                    }
                }
            }
        }
    }
}
