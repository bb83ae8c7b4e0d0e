import QtQuick
import QtQuick.Controls
import Quillmaren

// How the notch opens, its timing, notifications, thresholds, language and statistics.
Column {
    id: pane
    required property BehaviourPane model
    spacing: 10

    component Toggle: Item {
        id: toggle
        property string label
        property bool on
        signal flipped(bool value)
        width: parent ? parent.width : 0
        height: 32
        PaneText { anchors.verticalCenter: parent.verticalCenter; text: toggle.label }
        PaneSwitch { id: toggleSwitch; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; checked: toggle.on; onToggled: toggle.flipped(toggleSwitch.checked) }
    }
    // The language choices without the divider.
    function languages(entries) {
        const out = []
        for (let i = 0; i < entries.length; ++i)
            if (!entries[i].divider) out.push(entries[i])
        return out
    }

    PaneText { text: Tr.L("Mở notch"); font.pixelSize: Design.headlineSize; font.bold: true }
    Card {
        width: pane.width
        Column {
            width: parent.width
            spacing: 4
            Item {
                width: parent.width; height: 32
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Cách mở") }
                Row {
                    anchors.right: parent.right
                    PaneButton { text: Tr.L("Rê chuột"); checkable: true; checked: pane.model.expandMode === 0; onClicked: pane.model.expandMode = 0 }
                    PaneButton { text: Tr.L("Bấm"); checkable: true; checked: pane.model.expandMode === 1; onClicked: pane.model.expandMode = 1 }
                }
            }
            Item {
                visible: pane.model.hover
                width: parent.width; height: visible ? 32 : 0
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: pane.model.delayLabel }
                Slider { anchors.right: parent.right; width: 220; from: 0; to: 1; stepSize: 0.05; snapMode: Slider.SnapAlways; value: pane.model.hoverDelay; onMoved: pane.model.hoverDelay = value }
            }
            Toggle { label: Tr.L("CPU và RAM khi mở rộng"); on: pane.model.systemLoad; onFlipped: v => pane.model.systemLoad = v }
        }
    }

    PaneText { text: Tr.L("Thông báo"); font.pixelSize: Design.headlineSize; font.bold: true }
    Card {
        width: pane.width
        Column {
            width: parent.width
            spacing: 4
            Toggle { label: Tr.L("Thông báo hệ thống"); on: pane.model.systemNotifications; onFlipped: v => pane.model.systemNotifications = v }
            Item {
                width: parent.width; height: 32
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: pane.model.doneLabel }
                SpinBox { anchors.right: parent.right; from: 5; to: 600; stepSize: 5; value: pane.model.doneAfter; onValueModified: pane.model.doneAfter = value }
            }
            Item {
                width: parent.width; height: 32
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: pane.model.limitLabel }
                Slider { anchors.right: parent.right; width: 220; from: 50; to: 100; stepSize: 5; snapMode: Slider.SnapAlways; value: pane.model.limitWarn; onMoved: pane.model.limitWarn = value }
            }
        }
    }

    PaneText { text: Tr.L("Khác"); font.pixelSize: Design.headlineSize; font.bold: true }
    Card {
        width: pane.width
        Column {
            width: parent.width
            spacing: 4
            Item {
                width: parent.width; height: 32
                LanguagePicker { id: language }
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: language.title }
                ComboBox {
                    anchors.right: parent.right
                    width: 220
                    model: pane.languages(language.entries)
                    textRole: "label"
                    currentIndex: {
                        const list = pane.languages(language.entries)
                        for (let i = 0; i < list.length; ++i) if (list[i].tag === language.lang) return i
                        return 0
                    }
                    onActivated: i => language.choose(pane.languages(language.entries)[i].tag)
                }
            }
            Toggle { label: Tr.L("Biểu tượng trên thanh menu"); on: pane.model.menuBarIcon; onFlipped: v => pane.model.menuBarIcon = v }
            Toggle { label: Tr.L("Gửi thống kê sử dụng ẩn danh"); on: pane.model.statistics; onFlipped: v => pane.model.statistics = v }
            Item {
                width: parent.width; height: 32
                PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Máy chủ Jitsi của bạn") }
                TextField {
                    objectName: "jitsiServers"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 220
                    text: pane.model.jitsiServers
                    placeholderText: pane.model.jitsiExample
                    onEditingFinished: pane.model.jitsiServers = text
                }
            }
        }
    }
}
