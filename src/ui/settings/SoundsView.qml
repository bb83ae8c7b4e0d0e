import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQml.Models
import Quillmaren

// Sounds on or off, volume, packs and one row per event.
Column {
    id: pane
    required property SoundsPane model
    spacing: 10

    Card {
        width: pane.width
        Column {
            width: parent.width
            spacing: 8
            Item {
                width: parent.width; height: 32
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Âm thanh") }
                Switch { anchors.right: parent.right; checked: pane.model.sounds; onToggled: pane.model.sounds = checked }
            }
            Item {
                width: parent.width; height: 32
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Âm lượng") }
                Slider { anchors.right: parent.right; width: 220; from: 0; to: 1; value: pane.model.volume; onMoved: pane.model.volume = value }
            }
            Item {
                width: parent.width; height: 32
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Gói âm thanh") }
                ComboBox { anchors.right: parent.right; width: 220; model: pane.model.packs; currentIndex: pane.model.pack; onActivated: i => pane.model.choosePack(i) }
            }
            Item {
                width: parent.width; height: 32
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Sao lưu, chia sẻ") }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    Button { text: Tr.L("Xuất gói…"); onClicked: saveDialog.open() }
                    Button { text: Tr.L("Nhập gói…"); onClicked: openDialog.open() }
                }
            }
        }
    }
    PaneText { width: pane.width; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Âm thanh giữ riêng, đổi giao diện không mất. Xuất gói để mang sang máy khác.") }
    PaneText { visible: pane.model.message !== ""; width: pane.width; color: Design.red; text: pane.model.messageTitle + ": " + pane.model.message }

    PaneText { text: Tr.L("Sự kiện"); font.pixelSize: Design.headlineSize; font.bold: true }
    Card {
        width: pane.width
        enabled: pane.model.sounds
        opacity: enabled ? 1 : 0.5
        Column {
            width: parent.width
            Repeater {
                model: pane.model.rows
                Item {
                    id: soundRow
                    required property var modelData
                    width: parent.width
                    height: 34
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.symbol; color: Design.accent }
                    PaneText { x: 24; anchors.verticalCenter: parent.verticalCenter; text: modelData.title }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Button {
                            width: 170
                            text: modelData.shown
                            onClicked: menu.popup()
                            Menu {
                                id: menu
                                MenuItem { text: Tr.L("Không"); onTriggered: pane.model.setSound(modelData.event, "") }
                                MenuSeparator {}
                                Instantiator {
                                    model: pane.model.systemSounds
                                    delegate: MenuItem {
                                        required property string modelData
                                        text: modelData
                                        onTriggered: pane.model.setSound(soundRow.modelData.event, modelData)
                                    }
                                    onObjectAdded: (i, item) => menu.insertItem(i + 2, item)
                                    onObjectRemoved: (i, item) => menu.removeItem(item)
                                }
                                MenuSeparator {}
                                MenuItem { text: Tr.L("Chọn file của bạn…"); onTriggered: { fileDialog.eventName = modelData.event; fileDialog.open() } }
                            }
                        }
                        Button {
                            flat: true
                            enabled: !modelData.silent
                            text: "▶"
                            ToolTip.visible: hovered
                            ToolTip.text: Tr.L("Nghe thử")
                            onClicked: pane.model.preview(modelData.event)
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        property string eventName
        nameFilters: ["Audio (*.wav *.mp3 *.ogg *.oga *.flac *.aiff *.aif *.m4a *.caf)"]
        onAccepted: pane.model.pickFile(eventName, selectedFile.toString())
    }
    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        defaultSuffix: "notchsounds"
        nameFilters: ["Quillmaren (*.notchsounds)"]
        onAccepted: pane.model.exportTo(selectedFile.toString())
    }
    FileDialog {
        id: openDialog
        fileMode: FileDialog.OpenFile
        title: Tr.L("Chọn file gói âm thanh (.notchsounds)")
        nameFilters: ["Quillmaren (*.notchsounds *.json)"]
        onAccepted: pane.model.importFrom(selectedFile.toString())
    }
}
