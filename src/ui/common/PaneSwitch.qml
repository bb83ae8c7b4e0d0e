import QtQuick
import QtQuick.Templates as T
import Quillmaren

// The windows' switch: a capsule track with a round knob, drawn from the design tokens under both
// renderers. A text, when given, stands before the track.
T.Switch {
    id: control
    // The smaller size of tiles and dense rows.
    property bool small: false
    readonly property real trackWidth: control.small ? 28 : 36
    readonly property real trackHeight: control.small ? 16 : 20
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitContentHeight + topPadding + bottomPadding, implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 2
    spacing: 8
    opacity: control.enabled ? 1 : 0.45
    font.pixelSize: Design.fontSize

    indicator: Rectangle {
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: control.trackWidth
        implicitHeight: control.trackHeight
        radius: height / 2
        color: control.checked ? Design.accent : Design.switchOff
        border.width: 1
        border.color: control.checked ? Qt.darker(Design.accent, 1.1) : Design.controlBorder
        Behavior on color { ColorAnimation { duration: 120 } }
        // The keyboard's ring, just outside the track, so that it shows on a switch that is on too.
        Rectangle {
            visible: control.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: Design.focusRing
        }
        // The knob. Nothing in the indicator has an id, so that the control can defer creating it.
        Rectangle {
            readonly property real inset: 2
            y: inset
            width: parent.height - 2 * inset
            height: width
            radius: width / 2
            x: inset + control.visualPosition * (parent.width - width - 2 * inset)
            color: control.down ? "#F0F0F2" : "#FFFFFF"
            border.width: 0.5
            border.color: "#26000000"
            Behavior on x { enabled: !control.down; NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Rectangle {
                // A soft edge under the knob (a negative z draws it beneath its parent): a plain
                // shape, so the software renderer draws it too.
                z: -1
                y: 1
                width: parent.width
                height: parent.height
                radius: width / 2
                color: "#33000000"
            }
        }
    }

    contentItem: Text {
        rightPadding: control.indicator.width + (control.text !== "" ? control.spacing : 0)
        text: control.text
        font: control.font
        color: Design.paneText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
