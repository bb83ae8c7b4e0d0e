pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// The badges pane: the home-screen card with its preview and board, the lock-screen card.
Column {
    id: pane
    required property BadgesPane model
    signal openPane(string pane)
    spacing: 20

    // A sample screen with the island itself on it, as it looks now: on the desktop with its chips and
    // badges, on the lock screen with what the lock screen shows and the clock below it.
    component ScreenPreview: Rectangle {
        id: preview
        property bool lockScreen: false
        required property BadgesPane p
        objectName: lockScreen ? "lockPreview" : "homePreview"
        width: parent.width
        height: lockScreen ? 100 : 56
        radius: 10
        clip: true
        gradient: Gradient {
            GradientStop { position: 0; color: preview.lockScreen ? Qt.rgba(0.16, 0.2, 0.42, 1) : Qt.rgba(0.85, 0.85, 0.85, 1) }
            GradientStop { position: 1; color: preview.lockScreen ? Qt.rgba(0.45, 0.25, 0.5, 1) : Qt.rgba(0.7, 0.7, 0.7, 1) }
        }
        Text {
            objectName: "lockClock"
            visible: preview.lockScreen
            anchors.horizontalCenter: parent.horizontalCenter
            y: preview.p.clockTop
            text: preview.p.clock
            color: Qt.rgba(1, 1, 1, 0.9)
            font.pixelSize: 30
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
        // A preview never opens and takes no clicks or hovers.
        Item {
            anchors.fill: parent
            enabled: false
            NotchPlaceholder {
                objectName: "previewIsland"
                anchors.fill: parent
                state: null
                view: preview.lockScreen ? preview.p.lockIsland : preview.p.homeIsland
            }
        }
    }

    component Header: RowLayout {
        id: header
        property string title
        property string subtitle
        property bool hasSwitch: false
        property string note: ""
        property alias checked: sw.checked
        signal toggled(bool on)
        width: parent.width
        Column {
            Layout.fillWidth: true
            spacing: 2
            PaneText { text: header.title; font.pixelSize: Design.headlineSize; font.bold: true }
            PaneText { width: parent.width; text: header.subtitle; secondary: true; font.pixelSize: Design.smallFontSize; wrapMode: Text.Wrap }
        }
        PaneText {
            visible: header.note !== ""
            Layout.maximumWidth: 220
            text: header.note
            secondary: true
            font.pixelSize: Design.smallFontSize
            horizontalAlignment: Text.AlignRight
        }
        PaneSwitch { id: sw; visible: header.hasSwitch; onToggled: header.toggled(checked) }
    }

    Card {
        width: pane.width
        inset: 14
        Column {
            width: parent.width
            spacing: 12
            Header { title: Tr.L("Màn hình chính"); subtitle: Tr.L("Biểu tượng luôn hiện trên notch thu nhỏ.") }
            ScreenPreview { p: pane.model; lockScreen: false }
            BadgeBoardView { width: parent.width; model: pane.model.home; onOpenPane: p => pane.openPane(p) }
        }
    }
    Card {
        width: pane.width
        inset: 14
        Column {
            width: parent.width
            spacing: 12
            Header {
                objectName: "lockHeader"
                title: Tr.L("Màn hình khoá")
                subtitle: Tr.L("Chỉ để xem: không mở rộng, không bấm được.")
                hasSwitch: true
                note: pane.model.lockNote
                checked: pane.model.lockScreen
                onToggled: on => pane.model.lockScreen = on
            }
            ScreenPreview { p: pane.model; lockScreen: true; visible: pane.model.lockScreen }
            Column {
                visible: pane.model.lockScreen
                width: parent.width
                Repeater {
                    model: pane.model.rows
                    delegate: Column {
                        id: option
                        required property var modelData
                        required property int index
                        width: parent.width
                        RowLayout {
                            width: parent.width
                            height: 38
                            spacing: 10
                            Item { width: 18; height: 18; SymbolIcon { anchors.centerIn: parent; name: option.modelData.symbol; size: 14; color: Design.paneSecondary } }
                            PaneText { text: option.modelData.title }
                            Item { Layout.fillWidth: true }
                            Row {
                                visible: option.modelData.on && option.modelData.choices.length === 2
                                Repeater {
                                    model: option.modelData.choices
                                    delegate: PaneButton {
                                        required property string modelData
                                        required property int index
                                        text: modelData
                                        checkable: true
                                        checked: (index === 1) === option.modelData.value
                                        onClicked: pane.model.choose(option.modelData.option, index === 1)
                                    }
                                }
                            }
                            PaneSwitch { checked: option.modelData.on; onToggled: pane.model.setShown(option.modelData.option, checked) }
                        }
                        Rectangle { width: parent.width; height: 1; color: Design.divider }
                    }
                }
                RowLayout {
                    width: parent.width
                    spacing: 10
                    Item { width: 18; height: 18; SymbolIcon { anchors.centerIn: parent; name: "lock.trianglebadge.exclamationmark"; size: 14; color: Design.paneSecondary } }
                    Column {
                        Layout.fillWidth: true
                        spacing: 1
                        topPadding: 7
                        bottomPadding: 7
                        PaneText { text: Tr.L("Báo khi mở khoá sai") }
                        PaneText { width: parent.width; text: Tr.L("Notch rung đỏ khi sai mật khẩu hoặc vân tay. Mở máy xong sẽ báo có mấy lần sai."); secondary: true; font.pixelSize: Design.smallFontSize; wrapMode: Text.Wrap }
                    }
                    PaneSwitch { checked: pane.model.lockAuth; onToggled: pane.model.lockAuth = checked }
                }
            }
            BadgeBoardView {
                visible: pane.model.showLockBoard
                width: parent.width
                model: pane.model.lock
                onOpenPane: p => pane.openPane(p)
            }
        }
    }
}
