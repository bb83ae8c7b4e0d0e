import QtQuick
import Quillmaren

// The notch content's entrance: `target` fades in while its soften goes from radius 6 to none
// (a plain fade with reduced motion). Plays each time `shown` turns true.
Item {
    id: l
    required property Item target
    property bool shown: target.visible
    property string motion: "bouncy"
    // Chips and extras squeeze out of the camera housing on this edge instead ("leading",
    // "trailing"); empty for the liquid fade.
    property string housingEdge: ""
    // The card toast also slides down from under the notch by this much (negative: from above).
    property real fromY: 0
    property bool attached: false
    readonly property var from: housingEdge.length > 0 ? IslandMotion.ooze(motion, housingEdge) : IslandMotion.liquid(motion)
    visible: false
    width: 0
    height: 0

    Soften { id: soften; target: l.target }
    Translate { id: shift }
    Scale {
        id: squeeze
        origin.x: l.from.originX * l.target.width
        origin.y: l.target.height / 2
    }

    function play() {
        run.stop()
        if ((l.housingEdge.length > 0 || l.fromY !== 0) && !l.attached) {
            IslandMotion.addTransform(l.target, squeeze)
            IslandMotion.addTransform(l.target, shift)
            l.attached = true
        }
        soften.radius = l.from.blur
        shift.x = l.from.dx
        shift.y = l.from.blur > 0 ? l.fromY : 0
        squeeze.xScale = l.from.scale
        squeeze.yScale = l.from.scale
        l.target.opacity = l.from.opacity
        run.start()
    }
    onShownChanged: if (shown) play()
    Component.onCompleted: if (shown) play()

    ParallelAnimation {
        id: run
        NumberAnimation { target: l.target; property: "opacity"; to: 1; duration: l.from.duration * 0.6; easing.type: Easing.OutQuad }
        NumberAnimation { target: soften; property: "radius"; to: 0; duration: l.from.duration * 0.6; easing.type: Easing.OutQuad }
        NumberAnimation {
            target: shift
            properties: "x,y"
            to: 0
            duration: l.from.duration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: l.from.curve
        }
        NumberAnimation {
            target: squeeze
            properties: "xScale,yScale"
            to: 1
            duration: l.from.duration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: l.from.curve
        }
    }
}
