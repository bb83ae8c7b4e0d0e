import QtQuick
import Quillmaren

// Hosts the island in the notch panel: the outline drawn with the notch look around what the
// island's view shows, reporting its size back to the shell. Fills the panel; content hangs at its
// top centre. Without a view it is the empty island.
Item {
    id: root
    required property NotchState state
    property NotchView view: null
    readonly property string background: view ? view.background : "black"
    readonly property string motion: view ? view.motion : "bouncy"
    readonly property size notchSize: state ? Qt.size(Math.max(state.notch.width, 12), state.notch.height) : Qt.size(12, 30)
    readonly property bool noCamera: state ? (state.island || !state.hasNotch) : true
    readonly property IslandContent island: content.item as IslandContent
    property size openContent: island ? island.openOutline : Qt.size(480, 180)
    property size closedContent: island ? island.closedOutline
                                        : Qt.size(Math.max(notchSize.width, 160), notchSize.height)

    readonly property bool expanded: state ? state.expanded : false
    // Follows the view's copy of the open state, which it takes together with the curve to move by.
    readonly property bool shownOpen: view ? view.expanded : expanded
    readonly property size shown: shownOpen ? openContent : closedContent
    readonly property bool openCurve: view ? view.curve === "open" : expanded
    // The card toast hangs below the outline: the panel makes room for it.
    readonly property real cardRoom: island ? island.cardHeight : 0

    Binding { target: root.view; property: "expanded"; value: root.expanded; when: root.view !== null }
    Binding { target: root.view; property: "island"; value: root.noCamera; when: root.view !== null }
    Binding { target: root.view; property: "notchWidth"; value: root.notchSize.width; when: root.view !== null }

    // A tap on the closed island opens it; toasts and buttons above take their own taps.
    MouseArea {
        anchors.fill: parent
        enabled: !root.expanded
        onClicked: {
            if (root.view)
                root.view.tap()
            else if (root.state)
                root.state.expanded = true
        }
    }

    NotchLook {
        id: look
        island: root.state ? root.state.island : true
        expanded: root.expanded
        lockScreen: root.view !== null && root.view.lockScreen
        opened: root.expanded || (root.view !== null && root.view.inlineToast)
        hasCollapsed: root.view !== null && root.view.hasCollapsed
        idleIsland: root.view !== null && root.view.idleIsland
        inlineToast: root.view !== null && root.view.inlineToast
        inlineToastCompact: root.view !== null && root.view.inlineToast && root.view.toast.layout === "compact"
        toastStyle: root.view ? root.view.toastStyle : "island"
        background: root.background
        gradientA: root.view ? root.view.gradientA : "#1E1B4B"
        gradientB: root.view ? root.view.gradientB : "#000000"
        accentColor: root.view ? root.view.accent : "cyan"
        motion: root.motion
        notch: root.state ? root.state.notch : Qt.size(12, 30)
    }

    // A failed unlock on the lock screen shakes the notch once (and again when the report goes),
    // along one smooth curve through the shake's offsets.
    property real shakeTime: 0
    readonly property real shakeOffset: IslandMotion.shakeAt(shakeTime)
    readonly property string failedAt: view ? view.failedAt : ""
    onFailedAtChanged: if (view && view.lockScreen) shake.restart()
    NumberAnimation {
        id: shake
        target: root
        property: "shakeTime"
        from: 0
        to: IslandMotion.shakeDuration
        duration: IslandMotion.shakeDuration
    }

    NotchOutline {
        id: outline
        objectName: "notchOutline"
        margin: Design.shadowRoom
        x: (root.width - width) / 2 + root.shakeOffset
        y: root.state ? root.state.islandTop : 4
        width: root.shown.width + 2 * margin
        // The glow background reaches a strip lower than the content.
        height: root.shown.height + look.glowDrop + margin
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
                duration: root.openCurve ? look.openDuration : look.closeDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.openCurve ? look.openCurve : look.closeCurve
            }
        }
        Behavior on height {
            NumberAnimation {
                duration: root.openCurve ? look.openDuration : look.closeDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.openCurve ? look.openCurve : look.closeCurve
            }
        }
        Behavior on islandRadius {
            NumberAnimation {
                duration: root.openCurve ? look.openDuration : look.closeDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: root.openCurve ? look.openCurve : look.closeCurve
            }
        }
    }

    // Where nothing composites, the panel cuts its shape with this radius.
    readonly property real maskRadius: look.island ? outline.islandRadius : look.shapeBottom
    // The card toast below the island is cut out on its own (empty: no card).
    readonly property rect cardMask: root.cardRoom > 0
        ? Qt.rect((root.width - Design.toastCardWidth) / 2, content.y + root.shown.height + Design.toastCardGap,
                  Design.toastCardWidth, root.cardRoom - Design.toastCardGap)
        : Qt.rect(0, 0, 0, 0)
    onMaskRadiusChanged: applyMask()
    onCardMaskChanged: applyMask()
    Window.onWindowChanged: applyMask()
    function applyMask() {
        const w = root.Window.window
        // The panel window is our own type; other windows (tests, previews) have no mask.
        if (w && ("maskRadius" in w)) {
            w["maskRadius"] = root.maskRadius
            w["cardMaskRadius"] = Design.toastCardRadius
            w["islandMaskWidth"] = root.shown.width
            w["islandMaskHeight"] = root.shown.height
            w["cardMask"] = root.cardMask
        }
    }

    // Files dragged over the island itself (with the strip above it) are offered to the shelf;
    // the empty rest of the panel takes none.
    DropArea {
        objectName: "islandDrop"
        x: content.x
        y: 0
        width: root.shown.width
        height: content.y + root.shown.height
        enabled: root.view !== null
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (drag.hasUrls)
                root.view.dropTargeted = true
        }
        onExited: root.view.dropTargeted = false
        onDropped: drop => {
            if (root.view.dropFiles(drop.urls))
                drop.accept()
            else
                drop.accepted = false
        }
    }

    Loader {
        id: content
        active: root.view !== null
        x: (root.width - root.shown.width) / 2 + root.shakeOffset
        y: root.state ? root.state.islandTop : 4
        width: root.shown.width
        height: root.shown.height + root.cardRoom
        // The loaded view takes the host's values (lint cannot follow a component's scope here).
        // qmllint disable unqualified
        sourceComponent: IslandContent {
            view: root.view
            notch: root.notchSize
            noCamera: root.noCamera
            maxHeight: root.view ? root.view.maxPanelHeight(Math.min(Screen.desktopAvailableHeight, root.height),
                                                             root.state ? root.state.islandTop : 4) : 800
        }
        // qmllint enable unqualified
    }

    // Another language: the island is built again, so that its fixed labels are looked up anew.
    LocalizedRoot {
        onLangChanged: {
            content.active = false
            content.active = Qt.binding(() => root.view !== null)
        }
    }

    Component.onCompleted: report()
    onShownChanged: {
        report()
        applyMask()
    }
    onCardRoomChanged: report()
    Connections { target: look; function onChanged() { root.report() } }
    function report() {
        if (!root.state)
            return
        if (root.expanded)
            root.state.openSize = root.openContent
        else
            root.state.closedSize = Qt.size(Math.max(root.closedContent.width, root.cardRoom > 0 ? Design.toastCardWidth : 0),
                                            root.closedContent.height + look.glowDrop + root.cardRoom)
    }
}
