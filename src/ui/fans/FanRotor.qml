import QtQuick
import Quillmaren

// Fan blades that spin with the fan's speed, with a glow and faint trails as it speeds up.
// Clicks pass through to what lies below.
Item {
    id: root
    property int rpm: 0
    property int minimum: 0
    property int maximum: 0
    property real size: 12
    property color tint: "cyan"
    property bool reducedMotion: false

    implicitWidth: size
    implicitHeight: size

    FanRotorLogic {
        id: logic
        rpm: root.rpm
        minimum: root.minimum
        maximum: root.maximum
        reducedMotion: root.reducedMotion
        onPeriodChanged: root.restart()
    }

    function restart() {
        spin.stop();
        if (logic.period > 0) {
            spin.from = blades.rotation;
            spin.to = blades.rotation - 360;
            spin.duration = logic.period * 1000;
            spin.start();
        }
    }
    Component.onCompleted: restart()

    Rectangle {
        anchors.centerIn: parent
        width: 2 * logic.glowScale * root.size
        height: width
        radius: width / 2
        color: root.tint
        opacity: logic.glowOpacity
    }

    Item {
        id: blades
        anchors.centerIn: parent
        width: root.size
        height: root.size

        // Motion trails: faint copies behind the blades.
        FanBlades {
            anchors.fill: parent
            visible: logic.trails
            tint: root.tint
            rotation: -27
            opacity: 0.08 * logic.blur
        }
        FanBlades {
            anchors.fill: parent
            visible: logic.trails
            tint: root.tint
            rotation: -18
            opacity: 0.12 * logic.blur
        }
        FanBlades {
            anchors.fill: parent
            visible: logic.trails
            tint: root.tint
            rotation: -9
            opacity: 0.24 * logic.blur
        }
        FanBlades {
            anchors.fill: parent
            tint: root.tint
            opacity: logic.bladeOpacity
        }
    }

    RotationAnimation {
        id: spin
        target: blades
        loops: Animation.Infinite
        direction: RotationAnimation.Counterclockwise
    }
}
