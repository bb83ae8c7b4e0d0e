import QtQuick
import QtQuick.Window
import Quillmaren

// A tooltip for the item it is declared in, shown while `hovered` (after a short rest): a small
// dark window of its own below the item, lined up with its left edge or (`alignRight`) its right
// edge, so the island's outline never cuts it and it needs no compositor to draw.
Item {
    id: t
    property bool hovered: false
    property bool alignRight: false
    property string text: ""
    property bool shown: false
    width: 0
    height: 0

    function place() {
        const host = t.parent;
        if (!host || !host.visible)
            return;
        const p = host.mapToGlobal(t.alignRight ? host.width - tip.width : 0, host.height + 6);
        // Kept on the host's screen.
        const left = host.Screen.virtualX;
        tip.x = Math.round(Math.max(left, Math.min(p.x, left + host.Screen.width - tip.width)));
        tip.y = Math.round(p.y);
        t.shown = true;
    }

    onHoveredChanged: if (!t.hovered) t.shown = false
    onTextChanged: if (t.text === "") t.shown = false
    Component.onDestruction: t.shown = false

    Timer {
        interval: 500
        running: t.hovered && t.text !== "" && !t.shown
        onTriggered: t.place()
    }

    Window {
        id: tip
        objectName: "islandTip"
        flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus | Qt.WindowTransparentForInput
        color: Design.tipBackground
        width: Math.ceil(label.width) + 16
        height: Math.ceil(label.height) + 10
        visible: t.shown
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.color: Design.tipBorder
            border.width: 1
        }
        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, 320)
            text: t.text
            color: Design.tipText
            font.pixelSize: Design.smallFontSize
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
