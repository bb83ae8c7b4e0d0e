import QtQuick
import QtQuick.Window

// A ring in `tint` that grows from its frame to 2.4 times its size while it fades from 0.8 to
// nothing, again every 1.2 s, only while it is on screen; each showing starts from the small ring.
Rectangle {
    id: r
    objectName: "ripple"
    property color tint: "white"
    readonly property bool onScreen: visible && width > 0 && Window.window !== null && Window.window.visible
    radius: width / 2
    color: "transparent"
    border.color: r.tint
    border.width: 1.5
    opacity: 0.8
    onOnScreenChanged: if (!onScreen) { scale = 1; opacity = 0.8 }
    ParallelAnimation {
        running: r.onScreen
        loops: Animation.Infinite
        NumberAnimation { target: r; property: "scale"; from: 1; to: 2.4; duration: 1200; easing.type: Easing.OutQuad }
        NumberAnimation { target: r; property: "opacity"; from: 0.8; to: 0; duration: 1200; easing.type: Easing.OutQuad }
    }
}
