pragma ComponentBehavior: Bound
import QtQuick

// A text whose digits keep one width and roll when they change: a changed character slides out
// and its successor slides in (downwards when `down`, as a countdown counts).
Row {
    id: r
    property string text: ""
    property color color: "white"
    property real pixelSize: 11
    property int weight: Font.Normal
    property bool down: false

    TextMetrics {
        id: digit
        font.pixelSize: r.pixelSize
        font.weight: r.weight
        text: "0"
    }

    Repeater {
        model: r.text.length
        delegate: Item {
            id: cell
            required property int index
            readonly property string ch: r.text.charAt(cell.index)
            property string shown: ch
            property string previous: ""
            property real t: 1
            readonly property real travel: cell.height * (r.down ? 1 : -1)
            width: ch >= "0" && ch <= "9" ? Math.ceil(digit.advanceWidth) : glyph.implicitWidth
            height: glyph.implicitHeight
            clip: true
            onChChanged: {
                cell.previous = cell.shown;
                cell.shown = cell.ch;
                roll.restart();
            }
            NumberAnimation {
                id: roll
                target: cell
                property: "t"
                from: 0
                to: 1
                duration: 250
                easing.type: Easing.OutCubic
            }
            Text {
                y: cell.travel * cell.t
                opacity: 1 - cell.t
                anchors.horizontalCenter: parent.horizontalCenter
                text: cell.previous
                textFormat: Text.PlainText
                color: r.color
                font.pixelSize: r.pixelSize
                font.weight: r.weight
            }
            Text {
                id: glyph
                y: -cell.travel * (1 - cell.t)
                anchors.horizontalCenter: parent.horizontalCenter
                text: cell.shown
                textFormat: Text.PlainText
                color: r.color
                font.pixelSize: r.pixelSize
                font.weight: r.weight
            }
        }
    }
}
