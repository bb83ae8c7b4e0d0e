import QtQuick
import QtQuick.Controls
import Quillmaren

// One colour swatch: an 18 point face in a faint ring, circled in the accent colour when marked.
AbstractButton {
    id: swatch
    property bool marked: false
    property string help: ""
    property color fill: "transparent"
    property bool rainbow: false
    property bool none: false
    implicitWidth: 22
    implicitHeight: 22
    ToolTip.visible: hovered && help !== ""
    ToolTip.text: help
    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: 18
            height: 18
            radius: 9
            visible: !swatch.rainbow && !swatch.none
            color: swatch.fill
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.25)
        }
        ShaderlessRainbow { anchors.centerIn: parent; visible: swatch.rainbow }
        SymbolIcon { anchors.centerIn: parent; visible: swatch.none; name: "circle.slash"; size: 16; color: Design.paneSecondary }
    }
    background: Rectangle {
        radius: width / 2
        color: "transparent"
        border.width: swatch.marked ? 2 : 0
        border.color: Design.accent
    }

    // The rainbow face: a conical gradient drawn with a canvas, so it shows under every renderer.
    component ShaderlessRainbow: Canvas {
        width: 18
        height: 18
        onPaint: {
            const ctx = getContext("2d")
            const g = ctx.createConicalGradient(9, 9, 0)
            const stops = ["#FF0000", "#FFFF00", "#00FF00", "#00FFFF", "#0000FF", "#AF52DE", "#FF0000"]
            for (let i = 0; i < stops.length; ++i) g.addColorStop(i / (stops.length - 1), stops[i])
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.arc(9, 9, 9, 0, 2 * Math.PI)
            ctx.fill()
        }
    }
}
