import QtQuick
import Quillmaren

// Animated toast art: a battery filling or letting go, a device swinging in, or a spinner.
Item {
    id: a
    required property var toast
    property real size: 20
    property bool shown: false
    width: size
    height: size
    Component.onCompleted: shown = true

    // Battery.
    Row {
        visible: a.toast.art === "charge"
        anchors.centerIn: parent
        spacing: 3
        readonly property real h: 0.72 * a.size
        Symbol {
            visible: !a.toast.artPlugged
            name: "powerplug.portrait.fill"
            color: Design.islandGrey
            size: parent.h * 0.85
            opacity: a.shown ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 500 } }
        }
        Rectangle {
            width: 2 * parent.h
            height: parent.h
            radius: 0.3 * parent.h
            color: "transparent"
            border.color: Qt.rgba(1, 1, 1, 0.6)
            border.width: 1.3
            Rectangle {
                x: 2; y: 2
                height: parent.height - 4
                radius: 0.2 * parent.height
                readonly property real f: a.toast.artPlugged && !a.shown ? 0 : a.toast.artPercent / 100
                width: Math.max(2, (parent.width - 4) * f)
                color: !a.shown || a.toast.artPlugged ? Design.islandGreen : (a.toast.artPercent > 20 ? "white" : Design.islandRed)
                Behavior on width { SpringAnimation { spring: 3; damping: 0.3 } }
            }
            Symbol {
                visible: a.toast.artPlugged
                anchors.centerIn: parent
                name: "bolt.fill"
                size: parent.height * 0.75
                scale: a.shown ? 1 : 0.2
                opacity: a.shown ? 1 : 0
                Behavior on scale { SpringAnimation { spring: 3; damping: 0.3 } }
            }
        }
    }
    // Device.
    Symbol {
        visible: a.toast.art === "device"
        anchors.centerIn: parent
        name: a.toast.artSymbol
        color: a.toast.artConnected ? a.toast.tint : Design.islandGrey
        size: a.size * 0.5
        opacity: a.toast.artConnected ? (a.shown ? 1 : 0) : (a.shown ? 0.45 : 1)
        scale: a.toast.artConnected ? (a.shown ? 1 : 0.6) : (a.shown ? 0.85 : 1)
        Behavior on opacity { NumberAnimation { duration: 450 } }
        Behavior on scale { SpringAnimation { spring: 3; damping: 0.35 } }
    }
    // A turning arc (the island loads no controls library for one spinner).
    Ring {
        id: spinner
        visible: a.toast.art === "loading"
        anchors.centerIn: parent
        size: a.size * 0.8
        value: 0.3
        tint: a.toast.tint
        RotationAnimation on rotation {
            running: spinner.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
