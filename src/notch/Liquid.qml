import QtQuick
import Quillmaren

// The notch content's transition: `target` fades in while its soften goes from radius 6 to none
// (a plain fade with reduced motion) each time `shown` turns true, and plays the same backwards,
// only as long as the fade, when it turns false. `present` holds from the entrance until the exit
// has played out, for hosts that keep a leaving view alive.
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
    property bool present: false
    readonly property var from: housingEdge.length > 0 ? IslandMotion.ooze(motion, housingEdge) : IslandMotion.liquid(motion)
    visible: false
    width: 0
    height: 0

    // A layer only on a GPU renderer (see Soften).
    Soften {
        id: soften
        target: l.target
        allowed: l.GraphicsInfo.api !== GraphicsInfo.Software && l.GraphicsInfo.api !== GraphicsInfo.Unknown
    }
    Translate { id: shift }
    Scale {
        id: squeeze
        origin.x: l.from.originX * l.target.implicitWidth
        origin.y: l.target.height / 2
    }

    function attach() {
        if ((l.housingEdge.length > 0 || l.fromY !== 0) && !l.attached) {
            IslandMotion.addTransform(l.target, squeeze)
            IslandMotion.addTransform(l.target, shift)
            l.attached = true
        }
    }
    function play() {
        leave.stop()
        run.stop()
        l.present = true
        l.attach()
        soften.radius = l.from.blur
        shift.x = l.from.dx
        shift.y = l.from.blur > 0 ? l.fromY : 0
        squeeze.xScale = l.from.scale
        squeeze.yScale = l.from.scale
        l.target.opacity = l.from.opacity
        run.start()
    }
    function exit() {
        run.stop()
        if (!l.present)
            return
        l.attach()
        leave.start()
    }
    onShownChanged: shown ? play() : exit()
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
    // The entrance backwards, on the same curve, so a leaving element dims at once.
    SequentialAnimation {
        id: leave
        ParallelAnimation {
            NumberAnimation { target: l.target; property: "opacity"; to: l.from.opacity; duration: l.from.exit; easing.type: Easing.BezierSpline; easing.bezierCurve: l.from.curve }
            NumberAnimation { target: soften; property: "radius"; to: l.from.blur; duration: l.from.exit; easing.type: Easing.BezierSpline; easing.bezierCurve: l.from.curve }
            NumberAnimation { target: shift; property: "x"; to: l.from.dx; duration: l.from.exit; easing.type: Easing.BezierSpline; easing.bezierCurve: l.from.curve }
            NumberAnimation { target: shift; property: "y"; to: l.from.blur > 0 ? l.fromY : 0; duration: l.from.exit; easing.type: Easing.BezierSpline; easing.bezierCurve: l.from.curve }
            NumberAnimation { target: squeeze; properties: "xScale,yScale"; to: l.from.scale; duration: l.from.exit; easing.type: Easing.BezierSpline; easing.bezierCurve: l.from.curve }
        }
        // Faded out: the soften's layer goes first, so the view is never removed while it is live.
        PropertyAction { target: soften; property: "radius"; value: 0 }
        PauseAnimation { duration: 34 }
        PropertyAction { target: l; property: "present"; value: false }
    }
}
