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
        model: grid.groups
        Column {
            required property var modelData
            spacing: 6
            width: grid.width
            PaneText { text: modelData.title; secondary: true; font.pixelSize: Design.smallFontSize; font.bold: true }
            Grid {
                columns: grid.columns
                columnSpacing: 8
                rowSpacing: 6
                Repeater {
                    model: modelData.tiles
                    Rectangle {
                        required property var modelData
                        width: (grid.width - (grid.columns - 1) * 8) / grid.columns
                        height: 40
                        radius: 10
                        color: Design.cardFill
                        ToolTip.visible: tileMouse.containsMouse
                        ToolTip.text: modelData.blurb
                        MouseArea { id: tileMouse; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                        Rectangle {
                            id: square
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24; height: 24; radius: 6
                            color: modelData.on ? Design.accent : Qt.rgba(0.56, 0.56, 0.58, 0.5)
                            SymbolIcon { anchors.centerIn: parent; name: modelData.symbol; size: 12; color: "white" }
                        }
                        PaneText {
                            anchors.left: square.right
                            anchors.leftMargin: 10
                            anchors.right: toggle.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.title
                            secondary: !modelData.on
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                        }
                        Switch {
                            id: toggle
                            objectName: "moduleSwitch_" + modelData.id
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            scale: 0.75
                            checked: modelData.on
                            onToggled: grid.toggled(modelData.id, checked)
                        }
                    }
                }
            }
        }
    }
}
