import QtQuick
import QtQuick.Controls
import Quillmaren

// A colour picker drawn with plain gradients (a saturation and brightness square over the hue, a
// hue strip and a hex field), so that it works under the software renderer as well as with OpenGL.
// Set `selectedColor`, open it; `accepted` follows a confirmed choice.
Popup {
    id: picker
    property color selectedColor: "#808080"
    signal accepted
    property real hue: 0
    property real sat: 0
    property real val: 0.5
    readonly property color current: Qt.hsva(picker.hue, picker.sat, picker.val, 1)
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Escape closes it only while it holds the focus.
    focus: true
    padding: 12
    onAboutToShow: {
        picker.hue = Math.max(0, picker.selectedColor.hsvHue)
        picker.sat = picker.selectedColor.hsvSaturation
        picker.val = picker.selectedColor.hsvValue
        hex.text = Qt.binding(() => picker.hexOf(picker.current))
    }
    background: Rectangle { color: Design.paneBackground; radius: 10; border.color: Design.divider }

    function clamp(v) { return Math.max(0, Math.min(1, v)) }
    function hexOf(c) { return c.toString().toUpperCase() }

    // The content as the popup's child rather than its deferred contentItem, so that the hex field
    // keeps its id for the opening handler above.
    Column {
        spacing: 10
        Item {
            objectName: "colourSquare"
            width: 236
            height: 150
            Rectangle {
                anchors.fill: parent
                radius: 4
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "white" }
                    GradientStop { position: 1; color: Qt.hsva(picker.hue, 1, 1, 1) }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 4
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "black" }
                }
            }
            Rectangle {
                x: picker.sat * parent.width - width / 2
                y: (1 - picker.val) * parent.height - height / 2
                width: 12
                height: 12
                radius: 6
                color: "transparent"
                border.color: "white"
                border.width: 2
            }
            MouseArea {
                anchors.fill: parent
                preventStealing: true
                function pick(x, y) {
                    picker.sat = picker.clamp(x / width)
                    picker.val = 1 - picker.clamp(y / height)
                }
                onPressed: mouse => pick(mouse.x, mouse.y)
                onPositionChanged: mouse => pick(mouse.x, mouse.y)
            }
        }
        Item {
            width: 236
            height: 14
            Rectangle {
                anchors.fill: parent
                radius: 7
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0 / 6; color: Qt.hsva(0 / 6, 1, 1, 1) }
                    GradientStop { position: 1 / 6; color: Qt.hsva(1 / 6, 1, 1, 1) }
                    GradientStop { position: 2 / 6; color: Qt.hsva(2 / 6, 1, 1, 1) }
                    GradientStop { position: 3 / 6; color: Qt.hsva(3 / 6, 1, 1, 1) }
                    GradientStop { position: 4 / 6; color: Qt.hsva(4 / 6, 1, 1, 1) }
                    GradientStop { position: 5 / 6; color: Qt.hsva(5 / 6, 1, 1, 1) }
                    GradientStop { position: 6 / 6; color: Qt.hsva(0, 1, 1, 1) }
                }
            }
            Rectangle {
                x: picker.hue * parent.width - width / 2
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 18
                radius: 4
                color: Qt.hsva(picker.hue, 1, 1, 1)
                border.color: "white"
                border.width: 2
            }
            MouseArea {
                anchors.fill: parent
                preventStealing: true
                onPressed: mouse => picker.hue = picker.clamp(mouse.x / width)
                onPositionChanged: mouse => picker.hue = picker.clamp(mouse.x / width)
            }
        }
        Row {
            spacing: 8
            Rectangle {
                width: 28
                height: 24
                radius: 5
                color: picker.current
                border.color: Design.divider
            }
            TextField {
                id: hex
                width: 100
                text: picker.hexOf(picker.current)
                // Six hexadecimal digits, with or without "#", pick that colour.
                onEditingFinished: {
                    const t = hex.text.trim().replace(/^#/, "")
                    if (!/^[0-9a-fA-F]{6}$/.test(t))
                        return
                    const c = Qt.color("#" + t)
                    picker.hue = Math.max(0, c.hsvHue)
                    picker.sat = c.hsvSaturation
                    picker.val = c.hsvValue
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            PaneButton { text: Tr.L("Huỷ"); onClicked: picker.close() }
            PaneButton {
                prominent: true
                text: Tr.L("Chọn")
                onClicked: {
                    picker.selectedColor = picker.current
                    picker.close()
                    picker.accepted()
                }
            }
        }
    }
}
