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
                PaneSwitch { anchors.right: parent.right; checked: pane.model.sounds; onToggled: pane.model.sounds = checked }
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
                    PaneButton { text: Tr.L("Xuất gói…"); onClicked: { saveDialog.selectedFile = pane.model.proposedExport(); saveDialog.open() } }
                    PaneButton { text: Tr.L("Nhập gói…"); onClicked: pane.model.pickImport() }
                }
            }
        }
    }
    PaneText { width: pane.width; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Âm thanh giữ riêng, đổi giao diện không mất. Xuất gói để mang sang máy khác.") }
    // A failure is an alert; the next success takes it away.
    Dialog {
        id: alert
        objectName: "soundAlert"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: pane.model.messageTitle
        standardButtons: Dialog.Ok
        PaneText { width: Math.min(360, pane.width); wrapMode: Text.Wrap; textFormat: Text.PlainText; text: pane.model.message }
        onClosed: pane.model.clearMessage()
    }
    Connections {
        target: pane.model
        function onMessageChanged() { if (pane.model.message !== "") alert.open(); else alert.close() }
    }

    // The heading of the event list, apart from a calendar event's fallback title.
    PaneText { text: Tr.L("âm thanh\u0004Sự kiện"); font.pixelSize: Design.headlineSize; font.bold: true }
    Card {
        width: pane.width
        enabled: pane.model.sounds
        opacity: enabled ? 1 : 0.5
        Column {
            width: parent.width
            Repeater {
                model: Design.rowsOf(pane.model.rows, { sounds: pane.model, width: pane.width - 24 })
                Item {
                    id: soundRow
                    required property var modelData
                    readonly property var sound: soundRow.modelData.d
                    readonly property SoundsPane sounds: soundRow.modelData.sounds
                    width: soundRow.modelData.width
                    height: 34
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: soundRow.sound.symbol; color: Design.accentText }
                    PaneText { x: 24; anchors.verticalCenter: parent.verticalCenter; text: soundRow.sound.title }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        PaneButton {
                            objectName: "soundPicker-" + soundRow.sound.event
                            width: 170
                            menu: true
                            text: soundRow.sound.shown
                            onClicked: menu.popup()
                            Menu {
                                id: menu
                                objectName: "soundMenu-" + soundRow.sound.event
                                MenuItem { text: Tr.L("Không"); onTriggered: soundRow.sounds.setSound(soundRow.sound.event, "") }
                                MenuSeparator {}
                                Instantiator {
                                    model: Design.rowsOf(soundRow.sounds.systemSounds, { event: soundRow.sound.event, sounds: soundRow.sounds })
                                    delegate: MenuItem {
                                        id: named
                                        required property var modelData
                                        text: Design.menuText(named.modelData.sounds.systemTitles[named.modelData.index])
                                        onTriggered: named.modelData.sounds.setSound(named.modelData.event, named.modelData.d)
                                    }
                                    onObjectAdded: (i, item) => menu.insertItem(i + 2, item)
                                    onObjectRemoved: (i, item) => menu.removeItem(item)
                                }
                                MenuSeparator {}
                                MenuItem { text: Tr.L("Chọn file của bạn…"); onTriggered: soundRow.sounds.pickSound(soundRow.sound.event) }
                            }
                        }
                        PaneButton {
                            id: previewButton
                            flat: true
                            enabled: !soundRow.sound.silent
                            symbol: "play.circle.fill"
                            Accessible.name: Tr.L("Nghe thử")
                            PaneTip { shown: previewButton.hovered; text: Tr.L("Nghe thử") }
                            onClicked: soundRow.sounds.preview(soundRow.sound.event)
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        defaultSuffix: "notchsounds"
        nameFilters: ["Quillmaren (*.notchsounds)"]
        onAccepted: pane.model.exportTo(String(saveDialog.selectedFile))
    }
}
