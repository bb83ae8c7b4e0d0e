import QtQuick
import QtQuick.Controls
import Quillmaren

// Order, switch, side and colour of every module, and the fan switch.
Column {
    id: pane
    required property SettingsRoot root
    spacing: 10

    // The hint and the column headings above the list: a heading wraps at its words over its
    // column, and the row grows to the tallest of them.
    Item {
        width: pane.width
        height: Math.max(30, hint.implicitHeight + 4, headings.implicitHeight + 4)
        PaneText {
            id: hint
            x: 16
            width: headings.x - x - 10
            anchors.verticalCenter: parent.verticalCenter
            secondary: true
            wrapMode: Text.WordWrap
            text: Tr.L("Kéo để đổi thứ tự trên notch.")
        }
        // Each heading is centred over its control and takes the gap beside it too (the controls'
        // widths plus their 12-point spacing).
        Row {
            id: headings
            anchors.right: parent.right
            anchors.rightMargin: 16 - 6
            anchors.bottom: parent.bottom
            spacing: 0
            Repeater {
                model: [{ text: Tr.L("Vị trí khi thu gọn"), width: 112 + 12 }, { text: Tr.L("Màu"), width: 44 + 12 },
                        { text: Tr.L("Bật"), width: 40 + 12 }]
                PaneText {
                    required property var modelData
                    objectName: "columnHeading"
                    anchors.bottom: parent.bottom
                    width: modelData.width
                    secondary: true
                    font.pixelSize: Design.smallFontSize
                    text: modelData.text
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    lineHeight: 0.9
                }
            }
        }
    }

    Rectangle {
        id: list
        width: pane.width
        height: 52 * Math.max(rows.count, 1) + 12
        radius: Design.cardRadius
        color: Design.cardFill
        RowDrag {
            id: drag
            count: rows.count
            onMoved: (from, to) => pane.root.moveModule(from, to)
        }
        Repeater {
            id: rows
            model: Design.rowsOf(pane.root.moduleRows, { root: pane.root, width: list.width, drag: drag, list: list })
            Item {
                id: row
                required property var modelData
                readonly property var module: row.modelData.d
                readonly property SettingsRoot root: row.modelData.root
                readonly property int index: row.modelData.index
                readonly property RowDrag drag: row.modelData.drag
                objectName: "moduleRow_" + row.module.id
                x: 0
                y: row.drag.rowY(row.index)
                z: row.drag.from === row.index ? 2 : 1
                width: row.modelData.width
                height: 52
                Behavior on y { enabled: row.drag.from !== row.index; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
                Rectangle {
                    // The lifted row.
                    anchors.fill: parent
                    visible: row.drag.from === row.index
                    radius: 8
                    color: Design.fieldBackground
                    border.color: Design.divider
                }
                DragHandle {
                    id: grip
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    drag: row.drag
                    list: row.modelData.list
                    target: row
                    index: row.index
                }
                Rectangle {
                    id: tile
                    anchors.left: grip.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28; height: 28; radius: 7
                    color: row.module.on ? Design.accent : Design.grey
                    SymbolIcon { anchors.centerIn: parent; name: row.module.symbol; color: "white" }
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
                            PaneTip { shown: lockMouse.containsMouse; text: row.module.needs }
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
                        id: placementBox
                        width: 112
                        model: [Tr.L("Tự động"), Tr.L("Bên trái"), Tr.L("Bên phải")]
                        currentIndex: row.module.placement
                        onActivated: i => row.root.setPlacement(row.module.id, i)
                        PaneTip { shown: placementBox.hovered; text: Tr.L("Vị trí khi thu gọn") }
                    }
                    Rectangle {
                        objectName: "colourWell-" + row.module.id
                        width: 44; height: 24; radius: 5
                        anchors.verticalCenter: parent.verticalCenter
                        color: row.module.swatch
                        border.color: Design.divider
                        PaneTip { shown: wellMouse.containsMouse; text: Tr.L("Màu") }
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
                        ColourPicker {
                            id: colours
                            onAccepted: row.root.setColor(row.module.id, colours.selectedColor)
                        }
                    }
                    PaneSwitch {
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
                    PaneText { id: tag; anchors.centerIn: parent; font.pixelSize: 10; text: pane.root.fanRequirement }
                }
                PaneSwitch {
                    enabled: pane.root.fanPresent
                    checked: pane.root.fanOn
                    Accessible.name: Tr.L("Quạt & nhiệt độ")
                    onToggled: { pane.root.setFanOn(checked); checked = Qt.binding(() => pane.root.fanOn) }
                }
            }
        }
    }
}
