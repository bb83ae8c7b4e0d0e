import QtQuick
import QtQuick.Controls
import Quillmaren

// The item editor as a modal sheet over the settings window.
Popup {
    id: sheet
    property ItemEditor editor: null
    modal: true
    // The sheet takes the keyboard as it opens, so that Escape closes it at once.
    focus: true
    visible: editor !== null
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    height: Math.min(parent ? parent.height - 20 : 680, editor && editor.isProcess ? 680 : editor && editor.configurable ? 540 : 270)
    closePolicy: Popup.CloseOnEscape
    readonly property int labelWidth: 130
    // Return confirms while the entry is valid, as the default button would.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && sheet.editor !== null && sheet.editor.valid
        onActivated: sheet.editor.save()
    }
    onClosed: if (editor) editor.cancel()
    onOpened: if (editor) editor.shown()
    background: Rectangle { color: Design.paneBackground; radius: 12; border.color: Design.divider }

    Item {
        anchors.fill: parent
        ScrollView {
            id: scroll
            anchors.fill: parent
            anchors.bottomMargin: bar.height
            contentWidth: availableWidth
            Column {
                width: scroll.availableWidth
                spacing: 10
                padding: 8
                Row {
                    spacing: 12
                    ItemIcon { objectName: "headerIcon"; icon: sheet.editor ? sheet.editor.headerIcon : null; size: 36 }
                    Column {
                        spacing: 2
                        PaneText { text: sheet.editor ? sheet.editor.title : ""; font.pixelSize: Design.headlineSize; font.bold: true }
                        PaneText { text: sheet.editor ? sheet.editor.subtitle : ""; secondary: true; font.pixelSize: Design.smallFontSize }
                    }
                }
                Card {
                    width: parent.width - 16
                    Column {
                        width: parent.width
                        spacing: 8
                        Row {
                            spacing: 8
                            PaneText { width: sheet.labelWidth; anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Tên hiển thị") }
                            TextField {
                                id: nameField
                                objectName: "itemNameField"
                                width: parent.parent.width - sheet.labelWidth - 8
                                focus: true
                                placeholderText: Tr.L("vd: My Agent")
                                text: sheet.editor ? sheet.editor.name : ""
                                onTextEdited: sheet.editor.name = text
                            }
                        }
                        Row {
                            visible: sheet.editor && sheet.editor.configurable
                            spacing: 8
                            PaneText { width: sheet.labelWidth; anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Hiện trong") }
                            Row {
                                spacing: 0
                                PaneButton { text: Tr.L("AI agent"); checkable: true; checked: sheet.editor && !sheet.editor.build; onClicked: sheet.editor.build = false }
                                PaneButton { text: Tr.L("Build & CI"); checkable: true; checked: sheet.editor && sheet.editor.build; onClicked: sheet.editor.build = true }
                            }
                        }
                        Row {
                            spacing: 12
                            PaneText { text: Tr.L("Biểu tượng"); anchors.verticalCenter: parent.verticalCenter }
                            AbstractButton {
                                objectName: "itemIcon"
                                width: 32; height: 32
                                ToolTip.visible: hovered
                                ToolTip.text: Tr.L("Đổi biểu tượng")
                                onClicked: sheet.editor.editIcon()
                                contentItem: Item { ItemIcon { anchors.centerIn: parent; icon: sheet.editor ? sheet.editor.icon : null; size: 28 } }
                            }
                            Button { text: Tr.L("Đổi…"); onClicked: sheet.editor.editIcon() }
                        }
                        PaneText { visible: sheet.editor && sheet.editor.note !== ""; width: parent.width; secondary: true; font.pixelSize: Design.smallFontSize; text: sheet.editor ? sheet.editor.note : "" }
                    }
                }
                PaneText { visible: sheet.editor && sheet.editor.isProcess; text: Tr.L("Nhận diện"); font.bold: true }
                Card {
                    visible: sheet.editor && sheet.editor.isProcess
                    width: parent.width - 16
                    Column {
                        width: parent.width
                        spacing: 8
                        Row {
                            spacing: 8
                            PaneText { width: sheet.labelWidth; anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Tên tiến trình") }
                            TextField {
                                width: parent.parent.width - sheet.labelWidth - 8 - 6 - pickBox.width
                                placeholderText: Tr.L("vd: node")
                                text: sheet.editor ? sheet.editor.process : ""
                                onTextEdited: sheet.editor.process = text
                            }
                            ComboBox {
                                id: pickBox
                                width: 90
                                displayText: Tr.L("Chọn")
                                model: sheet.editor ? sheet.editor.runningNames : []
                                onActivated: i => sheet.editor.pick(sheet.editor.runningNames[i])
                            }
                        }
                        Row {
                            spacing: 8
                            PaneText { width: sheet.labelWidth; anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Dòng lệnh có chứa") }
                            TextField {
                                width: parent.parent.width - sheet.labelWidth - 8
                                placeholderText: Tr.L("tuỳ chọn, vd: gemini-cli")
                                text: sheet.editor ? sheet.editor.args : ""
                                onTextEdited: sheet.editor.args = text
                            }
                        }
                    }
                }
                PaneText { visible: sheet.editor && sheet.editor.isProcess; width: parent.width - 16; leftPadding: 4; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Tên tiến trình, như trong Activity Monitor.") }
                PaneText { visible: sheet.editor && sheet.editor.isProcess; text: Tr.L("Mỗi dòng trên notch là"); font.bold: true }
                Card {
                    visible: sheet.editor && sheet.editor.isProcess
                    width: parent.width - 16
                    Column {
                        width: parent.width
                        spacing: 4
                        RadioButton { text: Tr.L("Mỗi lần chạy"); checked: sheet.editor && !sheet.editor.childTasks; onClicked: sheet.editor.childTasks = false }
                        RadioButton { text: Tr.L("Mỗi lệnh con (runner, worker)"); checked: sheet.editor && sheet.editor.childTasks; onClicked: sheet.editor.childTasks = true }
                    }
                }
                PaneText { visible: sheet.editor && sheet.editor.configurable; text: Tr.L("Đang làm việc khi CPU trên"); font.bold: true }
                Card {
                    visible: sheet.editor && sheet.editor.configurable
                    width: parent.width - 16
                    Row {
                        spacing: 8
                        Slider {
                            width: 380
                            from: 0.5; to: 50
                            value: sheet.editor ? sheet.editor.threshold : 1.5
                            onMoved: sheet.editor.threshold = value
                        }
                        PaneText { width: 44; horizontalAlignment: Text.AlignRight; text: sheet.editor ? sheet.editor.thresholdLabel : ""; font.family: Design.monoFont; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                PaneText { visible: sheet.editor && sheet.editor.configurable; width: parent.width - 16; leftPadding: 4; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Tăng nếu hiện cả lúc rảnh, giảm nếu bỏ sót.") }
                Card {
                    visible: sheet.editor && sheet.editor.configurable
                    width: parent.width - 16
                    Column {
                        width: parent.width
                        spacing: 4
                        Item {
                            width: parent.width; height: 28
                            PaneText { anchors.verticalCenter: parent.verticalCenter; text: sheet.editor ? sheet.editor.matchHeader : "" }
                            PaneButton { anchors.right: parent.right; text: Tr.L("Kiểm tra lại"); onClicked: sheet.editor.refresh() }
                        }
                        PaneText {
                            visible: sheet.editor && sheet.editor.matches.length === 0
                            secondary: true
                            text: sheet.editor ? sheet.editor.emptyLine : ""
                        }
                        Repeater {
                            model: sheet.editor ? sheet.editor.matches : []
                            Column {
                                id: match
                                required property var modelData
                                spacing: 1
                                PaneText { text: match.modelData.line; font.weight: Font.Medium }
                                PaneText { width: 440; text: match.modelData.command; secondary: true; font.family: "monospace"; font.pixelSize: Design.smallFontSize; wrapMode: Text.NoWrap; elide: Text.ElideMiddle }
                            }
                        }
                    }
                }
            }
        }
        Row {
            id: bar
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 8
            padding: 8
            PaneButton { text: Tr.L("Huỷ"); onClicked: sheet.editor.cancel() }
            PaneButton {
                objectName: "itemConfirmButton"
                prominent: true
                text: sheet.editor ? sheet.editor.confirm : ""
                enabled: sheet.editor && sheet.editor.valid
                onClicked: sheet.editor.save()
            }
        }
    }
    BadgeEditorSheet {
        editor: sheet.editor ? sheet.editor.iconEditor : null
    }
}
