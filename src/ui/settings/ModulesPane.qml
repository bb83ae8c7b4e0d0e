import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Quillmaren

// Order, switch, side and colour of every module, and the fan switch.
Column {
    id: pane
    required property SettingsRoot root
    spacing: 10

    Item {
        width: pane.width
        height: 24
        PaneText { x: 16; anchors.verticalCenter: parent.verticalCenter; secondary: true; text: Tr.L("Kéo để đổi thứ tự trên notch.") }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            PaneText { width: 92; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Vị trí khi thu gọn"); horizontalAlignment: Text.AlignHCenter; wrapMode: Text.NoWrap; elide: Text.ElideRight }
            PaneText { width: 44; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Màu"); horizontalAlignment: Text.AlignHCenter }
            PaneText { width: 40; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Bật"); horizontalAlignment: Text.AlignHCenter }
        }
    }

    Rectangle {
        id: list
        width: pane.width
        height: 52 * Math.max(rows.count, 1) + 12
        radius: Design.cardRadius
        color: Design.cardFill
        Repeater {
            id: rows
            model: Design.rowsOf(pane.root.moduleRows, { root: pane.root, width: list.width })
            Item {
                id: row
                required property var modelData
                readonly property var module: row.modelData.d
                readonly property SettingsRoot root: row.modelData.root
                readonly property int index: row.modelData.index
                x: 0
                y: 6 + row.index * 52
                width: row.modelData.width
                height: 52
                Rectangle {
                    id: tile
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28; height: 28; radius: 7
                    color: row.module.on ? Design.accent : Design.grey
                    SymbolIcon { anchors.centerIn: parent; name: row.module.symbol; color: "white" }
                    MouseArea {
                        // Drag the tile up or down to move the module.
                        anchors.fill: parent
                        cursorShape: Qt.OpenHandCursor
                        property real startY: 0
                        onPressed: mouse => startY = mouse.y
                        onReleased: mouse => {
                            const steps = Math.round((mouse.y - startY) / 52)
                            if (steps !== 0) row.root.moveModule(row.index, Math.max(0, row.index + steps + (steps > 0 ? 1 : 0)))
                        }
                    }
                }
                Column {
                    anchors.left: tile.right
                    anchors.leftMargin: 12
                    anchors.right: controls.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Row {
                        spacing: 5
                        PaneText { text: row.module.title; font.weight: Font.Medium; wrapMode: Text.NoWrap }
                        SymbolIcon {
                            visible: row.module.needs !== ""
                            name: "lock.fill"; size: 9; color: Design.paneSecondary
                            anchors.verticalCenter: parent.verticalCenter
                            ToolTip.visible: lockMouse.containsMouse
                            ToolTip.text: row.module.needs
                            MouseArea { id: lockMouse; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                        }
                    }
                    PaneText { width: parent.width; text: row.module.blurb; secondary: true; font.pixelSize: Design.smallFontSize; wrapMode: Text.NoWrap; elide: Text.ElideRight }
                }
                Row {
                    id: controls
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    ComboBox {
                        width: 92
                        model: [Tr.L("Tự động"), Tr.L("Bên trái"), Tr.L("Bên phải")]
                        currentIndex: row.module.placement
                        onActivated: i => row.root.setPlacement(row.module.id, i)
                        ToolTip.visible: hovered
                        ToolTip.text: Tr.L("Vị trí khi thu gọn")
                    }
                    Rectangle {
                        width: 44; height: 24; radius: 5
                        anchors.verticalCenter: parent.verticalCenter
                        color: row.module.color !== "" ? row.module.color : Design.grey
                        border.color: Design.divider
                        ToolTip.visible: wellMouse.containsMouse
                        ToolTip.text: Tr.L("Màu")
                        MouseArea {
                            id: wellMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: mouse => {
                                if (mouse.button === Qt.RightButton) menu.popup()
                                else { colours.selectedColor = parent.color; colours.open() }
                            }
                        }
                        Menu {
                            id: menu
                            MenuItem { text: Tr.L("Về màu mặc định"); onTriggered: row.root.resetColor(row.module.id) }
                        }
                        ColorDialog {
                            id: colours
                            onAccepted: row.root.setColor(row.module.id, colours.selectedColor)
                        }
                    }
                    Switch {
                        id: moduleSwitch
                        objectName: "moduleRowSwitch_" + row.module.id
                        width: 40
                        checked: row.module.on
                        onToggled: row.root.setModuleOn(row.module.id, moduleSwitch.checked)
                    }
                }
            }
        }
    }

    Card {
        width: pane.width
        Item {
            width: parent.width
            height: 28
            SymbolIcon { name: "fan.fill"; anchors.verticalCenter: parent.verticalCenter }
            PaneText { x: 40; anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Quạt & nhiệt độ") }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Rectangle {
                    visible: !pane.root.fanPresent
                    anchors.verticalCenter: parent.verticalCenter
                    width: tag.implicitWidth + 8; height: tag.implicitHeight + 8; radius: height / 2
                    color: Design.cardFill
                    PaneText { id: tag; anchors.centerIn: parent; secondary: true; font.pixelSize: 10; text: "Apple silicon" }
                }
                Switch {
                    enabled: pane.root.fanPresent
                    checked: pane.root.fanOn
                    Accessible.name: Tr.L("Quạt & nhiệt độ")
                    onToggled: { pane.root.setFanOn(checked); checked = Qt.binding(() => pane.root.fanOn) }
                }
            }
        }
    }
}
