import QtQuick
import QtQuick.Window
import Quillmaren

// Stands in for the notch view until it lands: the empty island (or notch) drawn with the notch
// look, reporting its size back to the shell. Fills the panel; content hangs at its top centre.
Item {
    id: root
    required property ShellState state
    property string background: "black"
    property string motion: "bouncy"
    property size openContent: Qt.size(480, 180)
    property size closedContent: Qt.size(state ? Math.max(state.notch.width, 160) : 160,
                                          state ? state.notch.height : 30)

    readonly property bool expanded: state ? state.expanded : false
    readonly property size shown: expanded ? openContent : closedContent

    NotchLook {
        id: look
        island: root.state ? root.state.island : true
        expanded: root.expanded
        opened: root.expanded
        hasCollapsed: false
        idleIsland: false
        background: root.background
        motion: root.motion
        notch: root.state ? root.state.notch : Qt.size(12, 30)
    }

    NotchOutline {
        id: outline
        objectName: "notchOutline"
        margin: Design.shadowRoom
        x: (root.width - width) / 2
        y: root.state ? root.state.islandTop : 4
        width: root.shown.width + 2 * margin
        height: root.shown.height + margin
        island: look.island
        islandRadius: look.islandRadius
        topRadius: look.shapeTop
        bottomRadius: look.shapeBottom
        surface: look.surface
        gradientStart: look.gradientStart
        gradientEnd: look.gradientEnd
        surfaceDim: look.surfaceDim
        surfaceOpacity: look.surfaceOpacity
        topColumn: root.state ? root.state.notch.height : 0
        glow: look.glow
        glowColor: look.glowColor
        glowHiddenTop: look.glowHiddenTop
        glowFade: look.glowFade
        shadowOpacity: look.shadowOpacity
        shadowRadius: look.shadowRadius
        shadowOffset: look.shadowOffset

        Behavior on width {
            NumberAnimation {
                duration: root.expanded ? look.openDuration : look.closeDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.expanded ? look.openCurve : look.closeCurve
            }
        }
        Behavior on height {
            NumberAnimation {
                duration: root.expanded ? look.openDuration : look.closeDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.expanded ? look.openCurve : look.closeCurve
            }
        }
        Behavior on islandRadius {
            NumberAnimation {
                duration: root.expanded ? look.openDuration : look.closeDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.expanded ? look.openCurve : look.closeCurve
            }
        }
    }

    // Where nothing composites, the panel cuts its shape with this radius.
    readonly property real maskRadius: look.island ? outline.islandRadius : look.shapeBottom
    onMaskRadiusChanged: applyMask()
    Window.onWindowChanged: applyMask()
    function applyMask() {
        const w = root.Window.window
        // The panel window is our own type; other windows (tests, previews) have no mask.
        if (w && ("maskRadius" in w))
            w["maskRadius"] = root.maskRadius
    }

    TapHandler {
        onTapped: if (root.state) root.state.expanded = true
    }

    Component.onCompleted: report()
    onShownChanged: report()
    function report() {
        if (!root.state)
            return
        if (root.expanded)
            root.state.openSize = root.openContent
        else
            root.state.closedSize = root.closedContent
    }
}
