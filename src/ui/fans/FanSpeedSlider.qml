import QtQuick
import Quillmaren

// A thin rpm slider: track, filled part, thumb and a bubble with the value while pressed.
// It owns no fan state: it reports values and the panel decides what to send.
Item {
    id: root
    property int minimum: 0
    property int maximum: 0
    property real value: 0
    property bool dimmed: false
    property bool dragging: false
    property color tint: "cyan"
    // The track's colour: white on the island, the pane's text colour in settings.
    property color ink: Design.text
    property string accessibleName: ""

    signal begin
    signal change(real rpm)
    signal end(real rpm, bool commit)
    signal adjust(real rpm)

    implicitHeight: 22
    implicitWidth: 120
    activeFocusOnTab: true

    FanSliderLogic {
        id: logic
        minimum: root.minimum
        maximum: root.maximum
        value: root.value
        width: root.width
        onBegan: root.begin()
        onValueChosen: (rpm, animated) => {
            root.change(rpm);
            if (animated) {
                glide.token = logic.arrivalToken();
                glide.restart();
            }
        }
        onEnded: (rpm, commit) => root.end(rpm, commit)
        onAdjusted: rpm => root.adjust(rpm)
    }
    Timer {
        id: glide
        property string token: ""
        interval: 180
        onTriggered: logic.glideEnded(token)
    }

    // Read by the accessibility bridge as the slider's value and range.
    readonly property real minimumValue: root.minimum
    readonly property real maximumValue: root.maximum
    readonly property real stepSize: 50
    Accessible.role: Accessible.Slider
    Accessible.name: root.accessibleName
    Accessible.description: logic.accessibleValue
    Accessible.onIncreaseAction: logic.stepRight()
    Accessible.onDecreaseAction: logic.stepLeft()
    Keys.onLeftPressed: logic.stepLeft()
    Keys.onRightPressed: logic.stepRight()

    Rectangle {
        x: 9
        y: 11 - height / 2
        width: Math.max(0, root.width - 18)
        height: 3
        radius: 1.5
        color: root.ink
        opacity: 0.14
    }
    // Where the thumb is drawn: it glides to a clicked value and follows a drag at once.
    property real thumbX: logic.thumbX
    Behavior on thumbX {
        enabled: !root.dragging
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Rectangle {
        x: 9
        y: 11 - height / 2
        width: Math.max(0, root.thumbX - 9)
        height: 3
        radius: 1.5
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.dimmed ? 0.35 : 0.75)
            }
            GradientStop {
                position: 1
                color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.dimmed ? 0.55 : 1.0)
            }
        }
    }
    Rectangle {
        // The thumb's shadow in the tint, a little below it: plain circles, drawn by both renderers.
        readonly property real spread: mouse.containsMouse ? 5 : 3
        width: thumb.width + spread
        height: width
        radius: width / 2
        x: root.thumbX - width / 2
        y: 12 - height / 2
        color: root.tint
        opacity: mouse.containsMouse ? 0.35 : 0.16
    }
    Rectangle {
        id: thumb
        width: root.dragging ? 15 : 12
        height: width
        radius: width / 2
        x: root.thumbX - width / 2
        y: 11 - height / 2
        color: Design.text
        opacity: mouse.containsMouse ? 1.0 : (root.dimmed ? 0.78 : 0.92)
        border.width: 0.5
        border.color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, mouse.containsMouse || root.dragging ? 0.9 : 0.45)
    }
    Rectangle {
        x: logic.bubbleX - width / 2
        y: -height / 2
        height: 14
        width: bubbleText.implicitWidth + 10
        radius: 7
        color: root.tint
        opacity: logic.bubbleVisible ? 1 : 0
        Behavior on opacity {
            NumberAnimation {
                duration: 150
                easing.type: Easing.OutQuad
            }
        }
        Text {
            id: bubbleText
            anchors.centerIn: parent
            text: logic.bubbleText
            textFormat: Text.PlainText
            font.pixelSize: 9
            font.weight: Font.DemiBold
            color: Design.notchBlack
        }
    }
    MouseArea {
        id: mouse
        property bool moved: false
        anchors.fill: parent
        enabled: root.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: event => {
            moved = false;
            root.forceActiveFocus();
            logic.press(event.x, root.width);
        }
        onPositionChanged: event => {
            if (!pressed)
                return;
            moved = true;
            logic.drag(event.x, root.width);
        }
        onReleased: event => logic.release(event.x, root.width, moved)
    }
}
