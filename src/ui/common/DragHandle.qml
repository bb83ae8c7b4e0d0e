import QtQuick
import Quillmaren

// The grip of a reorderable row: three short lines; dragging it moves the row through `drag`.
Item {
    id: handle
    required property RowDrag drag
    required property Item list
    // The row being moved (its position at the press sets where it is held).
    required property Item target
    required property int index
    implicitWidth: 16
    implicitHeight: 24
    Column {
        anchors.centerIn: parent
        spacing: 3
        Repeater {
            model: 3
            Rectangle { width: 12; height: 2; radius: 1; color: Design.paneSecondary }
        }
    }
    MouseArea {
        objectName: "dragHandle"
        anchors.fill: parent
        anchors.margins: -6
        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        preventStealing: true
        onPressed: mouse => {
            const p = mapToItem(handle.list, mouse.x, mouse.y)
            handle.drag.start(handle.index, p.y, p.y - handle.target.y)
        }
        onPositionChanged: mouse => {
            if (pressed)
                handle.drag.move(mapToItem(handle.list, mouse.x, mouse.y).y)
        }
        onReleased: handle.drag.end()
        onCanceled: handle.drag.cancel()
    }
}
