pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// A toast's artwork: a battery that fills while charging or lets go of its plug, a device that
// swings into view (and keeps rocking while connected), or a spinner. Each plays once when it
// comes into view; what it looks like at each step comes from IslandMotion.
Item {
    id: a
    required property var toast
    property real size: 20
    property bool shown: false
    property bool glow: false
    property bool floating: false
    width: size
    height: size

    readonly property var charge: IslandMotion.charge(a.toast.artPercent, a.toast.artPlugged, a.shown)
    readonly property var device: IslandMotion.device(a.toast.artConnected, a.shown, a.floating)
    readonly property var showSpring: a.toast.art === "device" ? IslandMotion.spring(0.55, 0.62) : IslandMotion.spring(0.6, 0.7)

    // Every new toast replays its art from the start (the view may be kept between toasts).
    readonly property string key: [a.toast.id, a.toast.art, a.toast.artPercent, a.toast.artPlugged,
                                   a.toast.artSymbol, a.toast.artKey, a.toast.artConnected].join("|")
    onKeyChanged: replay()
    Component.onCompleted: appear.start()
    function replay() {
        appear.stop()
        pulse.stop()
        rock.stop()
        glowRing.opacity = 0
        a.floating = false
        a.shown = false
        appear.start()
    }
    SequentialAnimation {
        id: appear
        PauseAnimation { duration: a.toast.art === "charge" ? 100 : 0 }
        PropertyAction { target: a; property: "shown"; value: true }
        ScriptAction {
            script: {
                if (a.charge.glows)
                    pulse.start()
                if (a.device.floats && a.toast.art === "device")
                    rock.start()
            }
        }
    }
    // The charging battery pulses a green glow three times.
    SequentialAnimation {
        id: pulse
        PauseAnimation { duration: 500 }
        SequentialAnimation {
            loops: 3
            NumberAnimation { target: glowRing; property: "opacity"; to: 0.9; duration: 700; easing.type: Easing.InOutQuad }
            NumberAnimation { target: glowRing; property: "opacity"; to: 0; duration: 700; easing.type: Easing.InOutQuad }
        }
    }
    // A connected device rocks and bobs every 1.6 s each way while its toast shows.
    SequentialAnimation {
        id: rock
        PauseAnimation { duration: 600 }
        SequentialAnimation {
            loops: Animation.Infinite
            PropertyAction { target: a; property: "floating"; value: true }
            PauseAnimation { duration: 1600 }
            PropertyAction { target: a; property: "floating"; value: false }
            PauseAnimation { duration: 1600 }
        }
    }

    // Battery.
    Row {
        id: battery
        visible: a.toast.art === "charge"
        anchors.centerIn: parent
        spacing: 3
        readonly property real h: 0.72 * a.size
        Symbol {
            visible: a.charge.plug
            name: "powerplug.portrait.fill"
            color: Design.islandGrey
            size: battery.h * 0.85
            anchors.verticalCenter: parent.verticalCenter
            opacity: a.charge.plugOpacity
            transform: Translate { x: a.charge.plugOffset; Behavior on x { SpringAnimation { spring: 4; damping: 0.35 } } }
            Behavior on opacity { NumberAnimation { duration: 450 } }
        }
        Row {
            spacing: 1
            anchors.verticalCenter: parent.verticalCenter
            Item {
                width: 2 * battery.h
                height: battery.h
                // The glow: soft green rings standing in for a shadow (no shader needed).
                Item {
                    id: glowRing
                    anchors.fill: parent
                    opacity: 0
                    Repeater {
                        model: 3
                        delegate: Rectangle {
                            required property int index
                            anchors.centerIn: parent
                            width: parent.width + 4 * (index + 1)
                            height: parent.height + 4 * (index + 1)
                            radius: 0.3 * battery.h + 2 * (index + 1)
                            color: "transparent"
                            border.color: Qt.rgba(Design.islandGreen.r, Design.islandGreen.g, Design.islandGreen.b, 0.45 - 0.13 * index)
                            border.width: 2
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 0.3 * battery.h
                    color: "transparent"
                    border.color: Qt.rgba(1, 1, 1, 0.6)
                    border.width: 1.3
                }
                Rectangle {
                    x: 2
                    y: 2
                    height: parent.height - 4
                    radius: 0.2 * battery.h
                    width: Math.max(2, (parent.width - 4) * a.charge.fill)
                    color: a.charge.bar
                    Behavior on width {
                        NumberAnimation { duration: a.showSpring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: a.showSpring.curve }
                    }
                    Behavior on color { ColorAnimation { duration: 400 } }
                }
                Item {
                    visible: a.charge.bolt
                    anchors.centerIn: parent
                    width: battery.h * 0.75
                    height: width
                    scale: a.charge.boltScale
                    opacity: a.charge.boltOpacity
                    Behavior on scale {
                        NumberAnimation { duration: a.showSpring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: a.showSpring.curve }
                    }
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                    // The bolt's shadow, black at 50 % with a 1 pt spread: the glyph drawn a
                    // little around itself, beneath the white one.
                    Repeater {
                        model: [[-0.7, 0], [0.7, 0], [0, -0.7], [0, 0.7]]
                        delegate: Symbol {
                            required property var modelData
                            x: modelData[0]
                            y: modelData[1]
                            name: "bolt.fill"
                            color: Qt.rgba(0, 0, 0, 0.25)
                            size: battery.h * 0.75
                        }
                    }
                    Symbol {
                        objectName: "chargeBolt"
                        name: "bolt.fill"
                        color: "white"
                        size: battery.h * 0.75
                    }
                }
            }
            Rectangle {
                width: 2
                height: 0.4 * battery.h
                radius: 1
                color: Qt.rgba(1, 1, 1, 0.6)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // Device.
    Item {
        id: device
        visible: a.toast.art === "device"
        anchors.fill: parent
        opacity: a.device.opacity
        scale: a.device.scale
        transform: [
            Rotation {
                origin.x: a.size / 2
                origin.y: a.size / 2
                axis { x: 0.15; y: 1; z: 0 }
                angle: a.device.rotation
                Behavior on angle { NumberAnimation { duration: a.floating || !a.shown ? 1600 : a.showSpring.duration; easing.type: Easing.InOutQuad } }
            },
            Translate {
                y: a.device.dy
                Behavior on y { NumberAnimation { duration: 1600; easing.type: Easing.InOutQuad } }
            }
        ]
        Behavior on opacity { NumberAnimation { duration: a.showSpring.duration / 2 } }
        Behavior on scale {
            NumberAnimation { duration: a.showSpring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: a.showSpring.curve }
        }
        // The device's picture from the icon theme, a little larger than its frame; else its
        // symbol, with rings from its middle while connected.
        AppIconItem {
            id: picture
            objectName: "toastDevicePicture"
            anchors.fill: parent
            scale: 1.3
            themeIcon: a.toast.artKey
            visible: picture.found
        }
        Ripple {
            visible: a.device.ripple && !picture.found
            anchors.centerIn: parent
            width: 0.45 * a.size
            height: width
            tint: a.toast.tint
        }
        // The symbol bounces whenever the art's `shown` changes.
        Symbol {
            id: deviceSymbol
            objectName: "deviceSymbol"
            visible: !picture.found
            anchors.centerIn: parent
            name: a.toast.artSymbol
            color: a.toast.artConnected ? a.toast.tint : Design.islandGrey
            size: a.size * 0.5
            SequentialAnimation {
                id: bounce
                NumberAnimation { target: deviceSymbol; property: "scale"; to: 1.22; duration: 140; easing.type: Easing.OutQuad }
                NumberAnimation { target: deviceSymbol; property: "scale"; to: 0.94; duration: 120; easing.type: Easing.InOutQuad }
                NumberAnimation { target: deviceSymbol; property: "scale"; to: 1; duration: 140; easing.type: Easing.OutQuad }
            }
            Connections {
                target: a
                function onShownChanged() {
                    if (a.toast.art === "device")
                        bounce.restart()
                }
            }
        }
    }

    // The spinner: a light arc turning once a second while it shows.
    Ring {
        id: spinner
        visible: a.toast.art === "loading"
        anchors.centerIn: parent
        size: a.size * 0.8
        line: Math.max(1.5, a.size * 0.1)
        value: 0.7
        tint: Qt.rgba(1, 1, 1, 0.85)
        trackColor: Qt.rgba(1, 1, 1, 0.12)
        RotationAnimator on rotation {
            running: spinner.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
