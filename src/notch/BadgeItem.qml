pragma ComponentBehavior: Bound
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
    border.color: badge.border ? Qt.rgba(1, 1, 1, 0.6) : "transparent"
    border.width: badge.border ? 1 : 0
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
    Image {
        visible: b.badge.content === "picture"
        anchors.fill: parent
        source: b.badge.picture
        fillMode: Image.PreserveAspectCrop
        cache: false
        asynchronous: false
    }
    Loader {
        active: b.badge.content === "animation"
        anchors.centerIn: parent
        width: b.badge.artSize
        height: b.badge.artSize
        sourceComponent: b.badge.frames > 0 ? strip : gif
    }
    Component {
        id: gif
        AnimatedImage {
            source: b.badge.picture
            fillMode: Image.PreserveAspectFit
            cache: false
            playing: b.visible
        }
    }
    Component {
        id: strip
        AnimatedSprite {
            id: sprite
            source: b.badge.picture
            frameCount: b.badge.frames
            frameWidth: Math.max(1, Math.floor(sheet.implicitWidth / Math.max(1, b.badge.frames)))
            frameHeight: Math.max(1, sheet.implicitHeight)
            frameDuration: 100
            interpolate: false
            running: b.visible && sheet.status === Image.Ready
            Image { id: sheet; visible: false; source: b.badge.picture; cache: false }
        }
    }
}
