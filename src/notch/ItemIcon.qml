pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// An item's or job's picture from its IconView: the user's badge, the application's icon, a
// white symbol on a tinted tile, or a tinted symbol. Kind "none" takes no space.
Item {
    id: i
    required property var icon
    property real size: 16
    readonly property string kind: i.icon ? i.icon.kind : "none"
    implicitWidth: kind === "none" ? 0 : size
    implicitHeight: kind === "none" ? 0 : size
    width: implicitWidth
    height: implicitHeight

    // Shown in two places under one key (an agent's chip and its card), the icon glides in from
    // where the other copy stands as it comes into view.
    property GlideSpace glides: null
    property string glideKey: ""
    Component.onCompleted: {
        if (i.glides && i.glideKey.length > 0) {
            i.glides.enter(i.glideKey, i)
            glideLater.start()
        }
    }
    Component.onDestruction: if (i.glides && i.glideKey.length > 0) i.glides.leave(i.glideKey, i)
    function glideIn() {
        const from = i.glides ? i.glides.source(i.glideKey, i) : null
        if (!from || i.width <= 0)
            return
        const p = from.mapToItem(i, from.width / 2, from.height / 2)
        glideShift.x = p.x - i.width / 2
        glideShift.y = p.y - i.height / 2
        glideScale.xScale = glideScale.yScale = Math.max(0.2, from.width / i.width)
        glide.restart()
    }
    // Once laid out: on the next turn of the event loop.
    Timer { id: glideLater; interval: 0; onTriggered: i.glideIn() }
    readonly property var glideSpring: IslandMotion.spring(0.5, 0.78)
    transform: [
        Scale { id: glideScale; origin.x: i.width / 2; origin.y: i.height / 2 },
        Translate { id: glideShift }
    ]
    ParallelAnimation {
        id: glide
        NumberAnimation { target: glideShift; properties: "x,y"; to: 0; duration: i.glideSpring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: i.glideSpring.curve }
        NumberAnimation { target: glideScale; properties: "xScale,yScale"; to: 1; duration: i.glideSpring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: i.glideSpring.curve }
    }
    // Not a Loader: with bound components (this file's pragma) Qt 6.4 refuses to load an inline one.
    BadgeItem {
        visible: i.kind === "badge"
        anchors.centerIn: parent
        badge: i.kind === "badge" ? i.icon.badge : ({})
        size: i.size
    }
    AppIconItem {
        visible: i.kind === "app"
        anchors.fill: parent
        app: i.kind === "app" ? i.icon.app : ""
    }
    Rectangle {
        visible: i.kind === "tile"
        anchors.centerIn: parent
        width: i.size * 0.86
        height: width
        radius: i.size * 0.28
        color: i.icon ? i.icon.tint : "white"
        Symbol {
            anchors.centerIn: parent
            name: i.icon ? i.icon.symbol : ""
            color: "white"
            size: i.size * 0.5
        }
    }
    Symbol {
        visible: i.kind === "symbol"
        anchors.centerIn: parent
        name: i.icon ? i.icon.symbol : ""
        color: i.icon ? i.icon.tint : "white"
        size: i.size * 0.72
    }
}
