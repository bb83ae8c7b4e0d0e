import QtQuick
import QtQuick.Controls

// A tooltip for the item it is declared in, shown while `hovered`: below the item, lined up with
// its left edge or (`alignRight`) its right edge, so it opens inside the island rather than past
// the window's edge.
ToolTip {
    id: t
    property bool hovered: false
    property bool alignRight: false
    x: t.alignRight ? t.parent.width - t.width : 0
    y: t.parent.height + 6
    delay: 500
    visible: t.hovered && t.text !== ""
}
