import QtQuick
import Quillmaren

// One of the user's badges: a symbol, a short text, a picture or an animation (a GIF, or a strip of
// frames side by side) on its plate.
Rectangle {
    id: b
    required property var badge
    // A view with no badge to show yet (an editor being opened) hands an empty object: an empty
    // plate then, not a binding to nothing.
    readonly property var face: b.badge && b.badge.content !== undefined ? b.badge : b.blank
    readonly property var blank: ({ content: "", plate: "transparent", ink: "transparent", symbol: "",
                                    symbolSize: 1, text: "", fontSize: 1, radius: 0, inset: 0, artSize: 0,
                                    picture: "", frames: 0, stripFrames: 1, firstFrame: 0, frameMs: 100,
                                    pixel: false, phase: 0, border: false, clipRect: true, sprite: "", speed: 0 })
    property real size: 16
    implicitWidth: b.face.content === "text" ? Math.max(size, label.implicitWidth + 2 * b.face.inset) : size
    implicitHeight: size
    width: implicitWidth
    height: implicitHeight
    radius: b.face.radius
    color: b.face.plate
    clip: true
    Symbol {
        visible: b.face.content === "symbol"
        anchors.centerIn: parent
        name: b.face.symbol
        color: b.face.ink
        size: b.face.symbolSize
    }
    Text {
        id: label
        visible: b.face.content === "text"
        anchors.centerIn: parent
        text: b.face.text
        textFormat: Text.PlainText
        color: b.face.ink
        font.pixelSize: Math.max(1, Math.round(b.face.fontSize))
        font.bold: true
    }
    // A picture fills the badge's own shape (round or rounded), not its square.
    ArtworkItem {
        visible: b.face.content === "picture"
        anchors.fill: parent
        radius: b.radius
        source: b.face.content === "picture" ? b.face.picture : ""
    }
    // Sprites, GIFs and strips play from the one decoding cache, in step from the shared epoch; on a
    // plate they are cut to the badge's round or rounded shape, a plain one only to its square.
    FramesArt {
        objectName: "badgeFrames"
        readonly property bool on: b.face.content === "animation"
        visible: on
        anchors.fill: parent
        artSize: b.face.artSize
        clipRadius: on && !b.face.clipRect ? b.radius : -1
        sprite: on && b.face.sprite !== undefined ? b.face.sprite : ""
        picture: on && !b.face.sprite ? b.face.picture : ""
        strip: on ? b.face.frames : 0
        speed: on && b.face.speed !== undefined ? b.face.speed : 0
        playing: on && b.visible
    }
    // The border is stroked over the content.
    Rectangle {
        visible: b.face.border
        anchors.fill: parent
        radius: b.radius
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.6)
        border.width: 1
    }
}
