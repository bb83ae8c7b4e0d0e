import QtQuick
import Quillmaren

// One of the user's badges: a symbol, a short text, a picture or an animation (a GIF, or a strip of
// frames side by side) on its plate.
Rectangle {
    id: b
    required property var badge
    property real size: 16
    implicitWidth: badge.content === "text" ? Math.max(size, label.implicitWidth + 2 * badge.inset) : size
    implicitHeight: size
    width: implicitWidth
    height: implicitHeight
    radius: badge.radius
    color: badge.plate
    clip: true
    Symbol {
        visible: b.badge.content === "symbol"
        anchors.centerIn: parent
        name: b.badge.symbol
        color: b.badge.ink
        size: b.badge.symbolSize
    }
    Text {
        id: label
        visible: b.badge.content === "text"
        anchors.centerIn: parent
        text: b.badge.text
        textFormat: Text.PlainText
        color: b.badge.ink
        font.pixelSize: Math.max(1, Math.round(b.badge.fontSize))
        font.bold: true
    }
    // A picture fills the badge's own shape (round or rounded), not its square.
    ArtworkItem {
        visible: b.badge.content === "picture"
        anchors.fill: parent
        radius: b.radius
        source: b.badge.content === "picture" ? b.badge.picture : ""
    }
    AnimatedImage {
        readonly property bool on: b.badge.content === "animation" && b.badge.frames === 0
        visible: on
        anchors.centerIn: parent
        width: b.badge.artSize
        height: b.badge.artSize
        source: on ? b.badge.picture : ""
        fillMode: Image.PreserveAspectFit
        cache: false
        playing: on && b.visible
    }
    Image { id: sheet; visible: false; source: strip.on ? b.badge.picture : ""; cache: false }
    AnimatedSprite {
        id: strip
        readonly property bool on: b.badge.content === "animation" && b.badge.frames > 0
        visible: on
        anchors.centerIn: parent
        width: b.badge.artSize
        height: b.badge.artSize
        source: on ? b.badge.picture : ""
        frameCount: Math.max(1, b.badge.frames)
        frameWidth: Math.max(1, Math.floor(sheet.implicitWidth / Math.max(1, b.badge.frames)))
        frameHeight: Math.max(1, sheet.implicitHeight)
        frameDuration: 100
        interpolate: false
        running: on && b.visible && sheet.status === Image.Ready
    }
    // The border is stroked over the content.
    Rectangle {
        visible: b.badge.border
        anchors.fill: parent
        radius: b.radius
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.6)
        border.width: 1
    }
}
