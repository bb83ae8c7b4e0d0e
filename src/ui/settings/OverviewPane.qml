import QtQuick
import QtQuick.Controls
import Quillmaren

// Greeting, counters, next steps and the module grid.
Column {
    id: pane
    required property SettingsRoot root
    required property AppearancePane look
    spacing: 20

    Row {
        spacing: 20
        NotchPreview {
            width: 280
            accent: pane.look.previewAccent
            bars: pane.look.barsColour
            iconSize: pane.look.iconSize
        }
        Column {
            spacing: 4
            anchors.verticalCenter: parent.verticalCenter
            width: pane.width - 300
            PaneText { text: "Quillmaren"; font.pixelSize: 26; font.bold: true }
            PaneText { width: parent.width; secondary: true; text: Tr.L("Notch hiện những gì đang chạy, và im lặng khi không có gì.") }
        }
    }

    Row {
        spacing: 12
        width: pane.width
        Repeater {
            model: [
                { label: Tr.L("Đang chạy"), value: String(pane.root.running), symbol: "bolt.fill", tint: Design.accent, width: (pane.width - 24) / 3 },
                { label: Tr.L("Lỗi CI"), value: String(pane.root.ciFailures), symbol: "xmark.octagon.fill", tint: Design.red, width: (pane.width - 24) / 3 },
                { label: Tr.L("Quyền"), value: pane.root.grantedText, symbol: "lock.shield.fill", tint: Design.green, width: (pane.width - 24) / 3 }
            ]
            Card {
                id: counter
                required property var modelData
                width: counter.modelData.width
                Column {
                    spacing: 4
                    SymbolIcon { name: counter.modelData.symbol; color: counter.modelData.tint }
                    PaneText { text: counter.modelData.value; font.pixelSize: Design.title2Size; font.bold: true }
                    PaneText { text: counter.modelData.label; secondary: true; font.pixelSize: Design.smallFontSize }
                }
            }
        }
    }

    Column {
        visible: pane.root.showNextSteps
        spacing: 8
        width: pane.width
        PaneText { text: Tr.L("Tiếp theo"); font.pixelSize: Design.headlineSize; font.bold: true }
        Repeater {
            model: Design.rowsOf(pane.root.nextSteps, { root: pane.root, width: pane.width })
            Card {
                id: step
                required property var modelData
                width: step.modelData.width
                inset: 10
                Item {
                    width: parent.width
                    height: 26
                    visible: step.modelData.d.text !== ""
                    SymbolIcon { name: step.modelData.d.symbol; color: Design.paneSecondary; anchors.verticalCenter: parent.verticalCenter }
                    PaneText { x: 26; text: step.modelData.d.text; anchors.verticalCenter: parent.verticalCenter; width: parent.width - 140; elide: Text.ElideRight; wrapMode: Text.NoWrap }
                    PaneButton {
                        objectName: "stepButton-" + step.modelData.index
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: step.modelData.d.button
                        onClicked: step.modelData.root.actStep(step.modelData.index)
                    }
                }
            }
        }
    }
    // What the last step's button did; it stays when that step is done and gone.
    PaneText {
        objectName: "stepNote"
        visible: pane.root.stepNote !== ""
        width: pane.width
        text: pane.root.stepNote
        wrapMode: Text.Wrap
    }

    PaneText { text: Tr.L("Mô-đun"); font.pixelSize: Design.headlineSize; font.bold: true }
    ModuleGrid {
        width: pane.width
        groups: pane.root.moduleGroups
        columns: 2
        onToggled: (id, on) => pane.root.setModuleOn(id, on)
    }

    Row {
        spacing: 8
        PaneButton { text: Tr.L("Xem hướng dẫn"); onClicked: pane.root.showOnboarding() }
        PaneButton { text: Tr.L("Báo lỗi"); onClicked: pane.root.showReport() }
    }
}
