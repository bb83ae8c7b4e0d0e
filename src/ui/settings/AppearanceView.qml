import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Quillmaren

// Themes, background, size, motion, toast style, accent and the settings profile.
Column {
    id: pane
    required property AppearancePane model
    spacing: 18

    Row {
        spacing: 16
        width: pane.width
        NotchPreview { width: 300; accent: pane.model.previewAccent; bars: pane.model.barsColour; iconSize: pane.model.iconSize }
        PaneButton {
            anchors.verticalCenter: parent.verticalCenter
            prominent: true
            symbol: "bell.and.waves.left.and.right"
            text: Tr.L("Thử thông báo")
            onClicked: pane.model.testToast()
        }
    }

    Grid {
        columns: 3
        columnSpacing: 12
        rowSpacing: 12
        Repeater {
            model: Design.rowsOf(pane.model.themes, { look: pane.model, width: (pane.width - 24) / 3 })
            Rectangle {
                id: tile
                required property var modelData
                readonly property var theme: tile.modelData.d
                width: tile.modelData.width
                height: 110
                radius: 14
                color: Qt.rgba(0.5, 0.5, 0.5, tile.theme.selected ? 0.35 : 0.15)
                border.width: 2
                border.color: tile.theme.selected ? Design.accent : "transparent"
                MouseArea { anchors.fill: parent; onClicked: tile.modelData.look.applyTheme(tile.theme.id) }
                Item {
                    x: 10; y: 10
                    width: parent.width - 20; height: 62
                    // The swatch's fill runs from the top leading corner to the bottom trailing one;
                    // a canvas draws the diagonal under both renderers.
                    Canvas {
                        id: swatch
                        anchors.fill: parent
                        readonly property color from: tile.theme.fillA
                        readonly property color to: tile.theme.fillB
                        onFromChanged: requestPaint()
                        onToChanged: requestPaint()
                        onPaint: {
                            const g = getContext("2d")
                            g.reset()
                            const fill = g.createLinearGradient(0, 0, width, height)
                            fill.addColorStop(0, swatch.from)
                            fill.addColorStop(1, swatch.to)
                            g.fillStyle = fill
                            g.beginPath()
                            g.roundedRect(0, 0, width, height, 10, 10)
                            g.fill()
                        }
                    }
                    // Glow themes: the capsule's shadow in the theme's colour, radius 4, as fading rings.
                    Repeater {
                        model: tile.theme.glow ? [tile.theme.dot, tile.theme.dot, tile.theme.dot, tile.theme.dot] : []
                        delegate: Rectangle {
                            id: ring
                            required property int index
                            required property color modelData
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 6 - (ring.index + 1)
                            width: 90 + 2 * (ring.index + 1)
                            height: 18 + 2 * (ring.index + 1)
                            radius: height / 2
                            color: "transparent"
                            border.width: 1
                            border.color: Qt.rgba(ring.modelData.r, ring.modelData.g, ring.modelData.b, 0.5 - 0.11 * ring.index)
                        }
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 6; width: 90; height: 18; radius: 9
                        color: "black"
                        border.width: tile.theme.glow ? 1 : 0
                        border.color: tile.theme.dot
                        Rectangle { x: 8; anchors.verticalCenter: parent.verticalCenter; width: 7; height: 7; radius: 3.5; color: tile.theme.dot }
                        Rectangle { anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; width: 14; height: 4; radius: 2; color: tile.theme.dot }
                    }
                }
                PaneText { x: 10; y: 80; text: tile.theme.title; font.bold: true }
                SymbolIcon { visible: tile.theme.selected; x: parent.width - 26; y: 82; name: "checkmark.circle.fill"; color: Design.accent }
            }
        }
    }

    component Section: Column {
        id: section
        property string title
        property string footer
        default property alias rows: body.data
        spacing: 6
        PaneText { text: section.title; font.pixelSize: Design.headlineSize; font.bold: true }
        Card { width: section.width; Column { id: body; width: parent.width; spacing: 8 } }
        PaneText { visible: section.footer !== ""; width: section.width; text: section.footer; secondary: true; font.pixelSize: Design.smallFontSize }
    }
    component LabelledRow: Item {
        id: labelled
        property string label
        default property alias control: slot.data
        width: parent ? parent.width : 0
        height: 32
        PaneText { anchors.verticalCenter: parent.verticalCenter; text: labelled.label }
        Item { id: slot; anchors.right: parent.right; height: parent.height; width: childrenRect.width }
    }
    component Segments: Row {
        id: seg
        property var options: []
        property int current: 0
        signal picked(int index)
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        Repeater {
            model: Design.rowsOf(seg.options, { seg: seg })
            PaneButton {
                id: segment
                required property var modelData
                text: segment.modelData.d
                checkable: true
                checked: segment.modelData.index === segment.modelData.seg.current
                onClicked: segment.modelData.seg.picked(segment.modelData.index)
            }
        }
    }
    component ColourWell: Rectangle {
        id: well
        property color value
        signal picked(color c)
        width: 44; height: 24; radius: 5
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        color: value
        border.color: Design.divider
        MouseArea { anchors.fill: parent; onClicked: { dialog.selectedColor = well.value; dialog.open() } }
        ColourPicker { id: dialog; onAccepted: well.picked(selectedColor) }
    }

    Section {
        width: pane.width
        title: Tr.L("Notch")
        footer: pane.model.notchFooter
        LabelledRow {
            label: Tr.L("Nền")
            ComboBox { width: 180; model: pane.model.backgrounds; currentIndex: pane.model.background; onActivated: i => pane.model.background = i }
        }
        LabelledRow {
            visible: pane.model.gradient
            label: Tr.L("Màu trên")
            ColourWell { value: pane.model.gradientA; onPicked: c => pane.model.gradientA = c }
        }
        LabelledRow {
            visible: pane.model.gradient
            label: Tr.L("Màu dưới")
            ColourWell { value: pane.model.gradientB; onPicked: c => pane.model.gradientB = c }
        }
        LabelledRow {
            label: Tr.L("Kích thước")
            Segments { options: pane.model.sizes; current: pane.model.size; onPicked: i => pane.model.size = i }
        }
        LabelledRow {
            label: Tr.L("Chuyển động")
            Segments { options: pane.model.motions; current: pane.model.motion; onPicked: i => pane.model.motion = i }
        }
    }

    Section {
        width: pane.width
        title: Tr.L("Thông báo")
        footer: pane.model.toastBlurb
        LabelledRow {
            label: Tr.L("Kiểu")
            Segments { options: pane.model.toastStyles; current: pane.model.toastStyle; onPicked: i => pane.model.toastStyle = i }
        }
    }

    Section {
        width: pane.width
        title: Tr.L("Màu")
        LabelledRow {
            label: Tr.L("Màu nhấn")
            ComboBox {
                id: accents
                width: 200
                model: pane.model.accents
                textRole: "title"
                currentIndex: pane.model.accent
                onActivated: i => pane.model.accent = i
                delegate: ItemDelegate {
                    id: accentEntry
                    required property var modelData
                    width: 200
                    contentItem: Row {
                        spacing: 6
                        Rectangle { width: 10; height: 10; radius: 5; color: accentEntry.modelData.color; anchors.verticalCenter: parent.verticalCenter }
                        PaneText { text: accentEntry.modelData.title }
                    }
                }
            }
        }
        LabelledRow {
            visible: pane.model.custom
            label: Tr.L("Màu tự chọn")
            ColourWell { value: pane.model.customAccent; onPicked: c => pane.model.customAccent = c }
        }
    }

    Section {
        width: pane.width
        title: Tr.L("Sao lưu cấu hình")
        footer: Tr.L("Toàn bộ tuỳ chỉnh trong một file .json.")
        Row {
            spacing: 8
            PaneButton { text: Tr.L("Xuất…"); onClicked: { saveDialog.selectedFile = pane.model.proposedExport(); saveDialog.open() } }
            PaneButton { text: Tr.L("Nhập…"); onClicked: pane.model.pickImport() }
        }
    }

    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        defaultSuffix: "json"
        nameFilters: ["JSON (*.json)"]
        onAccepted: pane.model.exportTo(String(saveDialog.selectedFile))
    }
}
