import QtQuick
import Quillmaren

// Loaded components take this file's values; lint cannot follow a component's scope.
// qmllint disable unqualified

// A job's state: a grey dot at half strength when idle; the tint with a pulsing ring while working.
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
    Loader {
        anchors.fill: parent
        active: d.working
        sourceComponent: Ripple { tint: d.tint }
    }
}
