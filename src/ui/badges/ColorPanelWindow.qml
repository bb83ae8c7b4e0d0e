import QtQuick
import QtQuick.Controls
import Quillmaren

// The shared colour panel: hue strip, saturation and brightness square, hex field. Every change is
// reported to the latest receiver; there is no opacity control.
Window {
    id: panel
    title: Tr.L("Màu khác")
    width: 260
    height: 300
    flags: Qt.Tool
    color: Design.paneBackground
    visible: ColorPanel.shown
    onVisibleChanged: if (!visible) ColorPanel.shown = false
    property real hue: 0
    property real sat: 0
    property real val: 1
    function load() {
        const c = ColorPanel.color
        panel.hue = Math.max(0, c.hsvHue)
        panel.sat = c.hsvSaturation
        panel.val = c.hsvValue
    }
    function report() { ColorPanel.changed(Qt.hsva(panel.hue, panel.sat, panel.val, 1)) }
    Component.onCompleted: load()
    Connections {
        target: ColorPanel
        function onRaise() { panel.load(); panel.raise(); panel.requestActivate() }
    }
    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        Rectangle {
            id: square
            objectName: "colourSquare"
            width: parent.width
            height: 170
            color: Qt.hsva(panel.hue, 1, 1, 1)
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "white" }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "black" }
                }
            }
            Rectangle {
                x: panel.sat * square.width - 6
                y: (1 - panel.val) * square.height - 6
                width: 12
                height: 12
                radius: 6
                color: "transparent"
                border.color: "white"
                border.width: 2
            }
            MouseArea {
                anchors.fill: parent
                function pick(m) {
                    panel.sat = Math.min(1, Math.max(0, m.x / width))
                    panel.val = 1 - Math.min(1, Math.max(0, m.y / height))
                    panel.report()
                }
                onPressed: m => pick(m)
                onPositionChanged: m => pick(m)
            }
        }
        Rectangle {
            id: strip
            objectName: "hueStrip"
            width: parent.width
            height: 16
            radius: 4
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#FF0000" }
                GradientStop { position: 0.17; color: "#FFFF00" }
                GradientStop { position: 0.33; color: "#00FF00" }
                GradientStop { position: 0.5; color: "#00FFFF" }
                GradientStop { position: 0.67; color: "#0000FF" }
                GradientStop { position: 0.83; color: "#FF00FF" }
                GradientStop { position: 1.0; color: "#FF0000" }
            }
            Rectangle { x: panel.hue * strip.width - 2; width: 4; height: strip.height; color: "white"; border.color: "black" }
            MouseArea {
                anchors.fill: parent
                function pick(m) { panel.hue = Math.min(0.999, Math.max(0, m.x / width)); panel.report() }
                onPressed: m => pick(m)
                onPositionChanged: m => pick(m)
            }
        }
        Row {
            spacing: 8
            Rectangle { width: 40; height: 28; radius: 6; color: Qt.hsva(panel.hue, panel.sat, panel.val, 1); border.color: Design.divider }
            TextField {
                id: hex
                width: 110
                text: ColorPanel.color.toString().toUpperCase()
                onEditingFinished: {
                    if (!/^#[0-9A-Fa-f]{6}$/.test(text.trim())) return
                    const c = Qt.color(text.trim())
                    panel.hue = Math.max(0, c.hsvHue); panel.sat = c.hsvSaturation; panel.val = c.hsvValue
                    panel.report()
                }
            }
        }
    }
}
