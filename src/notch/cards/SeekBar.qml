import QtQuick
import Quillmaren

// The playback position: a bar that moves with the clock while playing, and, where the player
// takes a position, a knob to drag and the elapsed and remaining times.
Column {
    id: bar
    property alias position: track.position
    property alias duration: track.duration
    property alias playing: track.playing
    property alias seekable: track.seekable
    property color tint: "white"
    signal seekTo(real seconds)
    spacing: 2

    SeekBarModel {
        id: track
        onSeekTo: seconds => bar.seekTo(seconds)
    }

    Item {
        id: area
        objectName: "seekArea"
        width: bar.width
        height: 12
        property real barHeight: track.active ? 6 : 4
        Behavior on barHeight { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Rectangle {
            y: (area.height - height) / 2
            width: area.width
            height: area.barHeight
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.15)
        }
        Rectangle {
            objectName: "seekFill"
            y: (area.height - height) / 2
            width: Math.max(area.width * track.fraction, 3)
            height: area.barHeight
            radius: height / 2
            color: track.dragging ? "white" : bar.tint
        }
        Rectangle {
            visible: track.active
            x: area.width * track.fraction - 5
            y: 1
            width: 10
            height: 10
            radius: 5
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.33)
            border.width: 0.5
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            enabled: track.seekable
            onEntered: track.hover = true
            onExited: track.hover = false
            onPressed: mouse => track.dragTo(mouse.x, area.width)
            onPositionChanged: mouse => {
                if (pressed)
                    track.dragTo(mouse.x, area.width)
            }
            onReleased: mouse => track.release(mouse.x, area.width)
        }
    }
    Item {
        visible: track.active || track.dragging
        width: bar.width
        height: 11
        Text {
            objectName: "seekElapsed"
            text: track.elapsedText
            textFormat: Text.PlainText
            color: Design.islandGrey
            font.pixelSize: 9
            font.weight: Font.Medium
        }
        Text {
            anchors.right: parent.right
            text: track.remainingText
            textFormat: Text.PlainText
            color: Design.islandGrey
            font.pixelSize: 9
            font.weight: Font.Medium
        }
    }
}
