import QtQuick
import QtQuick.Controls
import QtQml.Models
import Quillmaren

// The watch list, the add menu, the agent answer switches and the build tools' icons.
Column {
    id: pane
    required property WatchListPane model
    readonly property AgentHooks agents: model.agents
    spacing: 14
    Component.onCompleted: agents.rescan()

    PaneText { width: pane.width; secondary: true; text: Tr.L("Những gì notch theo dõi. Chỉ cái đang làm việc mới hiện lên notch.") }

    Rectangle {
        id: list
        width: pane.width
        height: 52 * Math.max(rows.count, 1) + 12
        radius: Design.cardRadius
        color: Design.cardFill
        RowDrag {
            id: drag
            count: rows.count
            onMoved: (from, to) => pane.model.move(from, to)
        }
        Repeater {
            id: rows
            model: Design.rowsOf(pane.model.rows, { list: pane.model, width: pane.width, drag: drag, box: list })
            Item {
                id: row
                required property var modelData
                readonly property var item: row.modelData.d
                readonly property WatchListPane list: row.modelData.list
                readonly property int index: row.modelData.index
                readonly property RowDrag drag: row.modelData.drag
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
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    drag: row.drag
                    list: row.modelData.box
                    target: row
                    index: row.index
                }
                ItemIcon {
                    id: icon
                    anchors.left: grip.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    icon: row.item.icon
                    size: 26
                }
                Column {
                    anchors.left: icon.right
                    anchors.leftMargin: 10
                    anchors.right: tail.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    PaneText { text: row.item.name; font.weight: Font.Medium; wrapMode: Text.NoWrap }
                    PaneText { width: parent.width; text: row.item.subtitle; secondary: true; font.pixelSize: Design.smallFontSize; wrapMode: Text.NoWrap; elide: Text.ElideRight }
                }
                Row {
                    id: tail
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    PaneButton { small: true; anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Sửa"); onClicked: row.list.edit(row.item.id) }
                    PaneSwitch { id: enableSwitch; small: true; anchors.verticalCenter: parent.verticalCenter; Accessible.name: Tr.L("Bật"); checked: row.item.enabled; onToggled: row.list.setEnabled(row.item.id, enableSwitch.checked) }
                    PaneButton {
                        id: deleteButton
                        flat: true
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "trash"
                        Accessible.name: Tr.L("Xoá")
                        PaneTip { shown: deleteButton.hovered; text: Tr.L("Xoá") }
                        onClicked: row.list.remove(row.item.id)
                    }
                }
            }
        }
    }

    Card {
        width: pane.width
        inset: 14
        Column {
            width: parent.width
            spacing: 10
            PaneButton {
                objectName: "addWatched"
                symbol: "plus.circle.fill"
                menu: true
                text: Tr.L("Thêm mục theo dõi")
                onClicked: addMenu.popup()
                Menu {
                    id: addMenu
                    objectName: "addMenu"
                    onAboutToShow: pane.model.menuOpening()
                    Instantiator {
                        model: Design.rowsOf(pane.model.menu, { list: pane.model, menu: addMenu })
                        delegate: Menu {
                            id: group
                            required property var modelData
                            title: Design.menuText(group.modelData.d.title)
                            Instantiator {
                                model: Design.rowsOf(group.modelData.d.entries, { list: group.modelData.list, section: group.modelData.index, menu: group.modelData.menu })
                                delegate: MenuItem {
                                    id: preset
                                    required property var modelData
                                    text: Design.menuText(preset.modelData.d.title)
                                    enabled: preset.modelData.d.enabled
                                    // The whole menu, submenus too, closes on a choice.
                                    onTriggered: { preset.modelData.menu.dismiss(); preset.modelData.list.addPreset(preset.modelData.d.key) }
                                }
                                onObjectAdded: (i, item) => group.insertItem(i, item)
                                onObjectRemoved: (i, item) => group.removeItem(item)
                            }
                        }
                        onObjectAdded: (i, m) => addMenu.insertMenu(i, m)
                        onObjectRemoved: (i, m) => addMenu.removeMenu(m)
                    }
                    MenuSeparator {}
                    Menu {
                        id: running
                        title: Tr.L("Ứng dụng đang mở")
                        onAboutToShow: pane.model.menuOpening()
                        Instantiator {
                            model: Design.rowsOf(pane.model.runningApps, { list: pane.model, menu: addMenu })
                            delegate: MenuItem {
                                id: runningApp
                                required property var modelData
                                text: Design.menuText(runningApp.modelData.d.title)
                                onTriggered: { runningApp.modelData.menu.dismiss(); runningApp.modelData.list.addRunning(runningApp.modelData.d.key, runningApp.modelData.d.title) }
                            }
                            onObjectAdded: (i, item) => running.insertItem(i, item)
                            onObjectRemoved: (i, item) => running.removeItem(item)
                        }
                    }
                    MenuItem { text: Tr.L("Chọn ứng dụng khác…"); onTriggered: { addMenu.dismiss(); pane.model.pickApp() } }
                    MenuItem { text: Tr.L("Tự nhập tiến trình…"); onTriggered: { addMenu.dismiss(); pane.model.newProcess() } }
                }
            }
            PaneText { width: parent.width; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Chọn agent, ứng dụng đang mở, hoặc nhập tên tiến trình.") }
        }
    }

    Card {
        width: pane.width
        inset: 14
        Column {
            width: parent.width
            spacing: 0
            Row {
                spacing: 10
                bottomPadding: 8
                SymbolIcon { name: "hand.raised.fill"; color: Design.orange; size: 20 }
                Column {
                    spacing: 3
                    PaneText { text: Tr.L("Trả lời agent trên notch"); font.weight: Font.Medium }
                    PaneText { secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Khi agent hỏi, notch hiện sẵn nút trả lời.") }
                }
            }
            Repeater {
                model: Design.rowsOf(pane.agents.rows, { hooks: pane.agents, width: pane.width - 28 })
                Item {
                    id: agentRow
                    required property var modelData
                    readonly property var agent: agentRow.modelData.d
                    readonly property AgentHooks hooks: agentRow.modelData.hooks
                    width: agentRow.modelData.width
                    height: 45
                    Rectangle { width: parent.width; height: 1; color: Design.divider }
                    Item {
                        id: agentIcon
                        width: 26
                        height: 26
                        anchors.verticalCenter: parent.verticalCenter
                        ItemIcon { anchors.centerIn: parent; icon: agentRow.agent.icon; size: 26 }
                    }
                    Column {
                        anchors.left: agentIcon.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        PaneText { text: agentRow.agent.name; font.weight: Font.Medium }
                        PaneText { text: agentRow.agent.note; secondary: true; font.pixelSize: Design.smallFontSize; wrapMode: Text.NoWrap }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        PaneText { visible: agentRow.agent.missing !== ""; anchors.verticalCenter: parent.verticalCenter; text: agentRow.agent.missing; color: Design.orangeText; font.pixelSize: Design.smallFontSize }
                        PaneButton { visible: agentRow.agent.stepButton !== ""; text: agentRow.agent.stepButton; onClicked: agentRow.hooks.runStep(agentRow.agent.kind) }
                        Row {
                            visible: agentRow.agent.ready
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 3
                            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "checkmark.circle.fill"; size: 11; color: Design.green }
                            PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Sẵn sàng"); color: Design.greenText; font.pixelSize: Design.smallFontSize }
                        }
                        PaneSwitch { id: hookSwitch; checked: agentRow.agent.on; onToggled: agentRow.hooks.setOn(agentRow.agent.kind, hookSwitch.checked) }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Design.divider }
            PaneText { topPadding: 8; width: parent.width; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Có hiệu lực từ lần mở agent tiếp theo.") }
            PaneText { visible: pane.agents.error !== ""; topPadding: 4; width: parent.width; color: Design.redText; font.pixelSize: Design.smallFontSize; text: pane.agents.error }
            PaneText { visible: pane.agents.terminalHint !== ""; topPadding: 4; width: parent.width; color: Design.orangeText; font.pixelSize: Design.smallFontSize; text: pane.agents.terminalHint }
        }
    }

    Card {
        width: pane.width
        inset: 14
        Column {
            width: parent.width
            spacing: 10
            Item {
                width: parent.width; height: 28
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Build & CI"); font.pixelSize: Design.headlineSize; font.bold: true }
                CheckBox { anchors.right: parent.right; text: Tr.L("Hiện tất cả công cụ"); checked: pane.model.showAll; onToggled: pane.model.showAll = checked }
            }
            PaneText { width: parent.width; secondary: true; font.pixelSize: Design.smallFontSize; text: pane.model.toolsCaption }
            // As many columns of at least 128 as fit, filling the width.
            Grid {
                id: toolGrid
                objectName: "toolGrid"
                width: parent.width
                spacing: 8
                columns: Math.max(1, Math.floor((width + 8) / (128 + 8)))
                readonly property real cell: (width - (columns - 1) * 8) / columns
                Repeater {
                    model: Design.rowsOf(pane.model.tools, { list: pane.model, cell: toolGrid.cell })
                    Rectangle {
                        id: tool
                        required property var modelData
                        readonly property var entry: tool.modelData.d
                        width: tool.modelData.cell; height: 32; radius: 8
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
                        MouseArea {
                            anchors.fill: parent
                            onClicked: tool.modelData.list.openTool(tool.entry.name)
                        }
                        Row {
                            x: 8; spacing: 8
                            anchors.verticalCenter: parent.verticalCenter
                            ItemIcon { icon: tool.entry.icon; size: 20; anchors.verticalCenter: parent.verticalCenter }
                            PaneText { width: tool.width - 54; text: tool.entry.title; wrapMode: Text.NoWrap; elide: Text.ElideRight; anchors.verticalCenter: parent.verticalCenter }
                        }
                        Rectangle {
                            visible: tool.entry.custom
                            anchors.right: parent.right; anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: 5; height: 5; radius: 2.5; color: Design.accent
                            PaneTip { shown: dotMouse.containsMouse; text: Tr.L("Đã đổi") }
                            MouseArea { id: dotMouse; anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.NoButton }
                        }
                    }
                }
            }
        }
    }

    ItemEditorSheet {
        editor: pane.model.editor
    }
    BadgeEditorSheet {
        editor: pane.model.toolEditor
    }

}
