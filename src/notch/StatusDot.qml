import QtQuick
import Quillmaren

// A job's state: a grey dot at half strength when idle, the tint while working. (No pulsing ring:
// an endless animation under the island's softened entrance crashes the software renderer.)
Item {
    id: d
    property bool working: false
    property color tint: "white"
    width: 7
    height: 7
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: d.working ? d.tint : Design.islandGrey
        opacity: d.working ? 1 : 0.5
    }
}
