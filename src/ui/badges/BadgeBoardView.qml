pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmaren

// A badge board: a model notch with the list's badges left and right of it, the add slots at the
// outer ends, the hint and the buttons below. Tiles are dragged by their badge id.
Column {
    id: board
    required property BadgeBoarding model
    signal openPane(string pane)
    spacing: 8
    Connections {
        target: board.model
        function onOpenPane(pane) { board.openPane(pane) }
    }

    component Slot: AbstractButton {
        id: slot
        required property BadgeBoarding m
        // Not "right": every Item already has that (an anchor line).
        required property bool rightSide
        readonly property string key: rightSide ? "sidetrue" : "sidefalse"
        objectName: rightSide ? "addRight" : "addLeft"
        width: 34
        height: 34
        ToolTip.visible: hovered
        ToolTip.text: rightSide ? Tr.L("Thêm bên phải") : Tr.L("Thêm bên trái")
        onClicked: slot.m.add(slot.rightSide)
        contentItem: Item { SymbolIcon { anchors.centerIn: parent; name: "plus"; size: 13; color: Design.paneSecondary } }
        background: Canvas {
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.setLineDash([3, 3])
                ctx.strokeStyle = Design.grey
                ctx.lineWidth = 1
                ctx.beginPath()
                ctx.roundedRect(0.5, 0.5, width - 1, height - 1, 8, 8)
                ctx.stroke()
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: slot.m.dropTarget === slot.key ? 2 : 0
                border.color: Design.accent
            }
        }
        DropArea {
            anchors.fill: parent
            keys: ["text/plain"]
            onEntered: slot.m.enter(slot.key)
            onExited: slot.m.leave(slot.key)
            onDropped: drop => { slot.m.leave(slot.key); if (slot.m.dropOnSlot([drop.text], slot.rightSide)) drop.accept() }
        }
    }

    component Tile: AbstractButton {
        id: tile
        required property BadgeBoarding m
        required property var modelData
        objectName: "tile-" + modelData.key
        width: 34
        height: 34
        onClicked: tile.m.open(tile.modelData.key)
        Drag.active: dragArea.drag.active
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.MoveAction
        Drag.mimeData: { "text/plain": tile.modelData.key }
        contentItem: Item { BadgeItem { anchors.centerIn: parent; badge: tile.modelData.face; size: 22 } }
        background: Rectangle {
            radius: 8
            color: "black"
            border.width: tile.m.dropTarget === tile.modelData.key ? 2 : 0
            border.color: Design.accent
        }
        Drag.hotSpot: Qt.point(13, 13)
        MouseArea {
            id: dragArea
            anchors.fill: parent
            // The tile keeps its place in the row; only the picture travels with the pointer.
            drag.target: carrier
            onClicked: tile.m.open(tile.modelData.key)
            // What the pointer carries: the badge itself at 26 pt, without the tile.
            onPressed: dragFace.grabToImage(r => tile.Drag.imageSource = r.url)
            onReleased: { carrier.x = 0; carrier.y = 0 }
        }
        Item { id: carrier }
        BadgeItem {
            id: dragFace
            objectName: "dragFace"
            // Drawn beside the board, out of sight, only to be grabbed for the drag.
            x: -10000
            badge: tile.modelData.drag
            size: 26
        }
        DropArea {
            anchors.fill: parent
            keys: ["text/plain"]
            onEntered: tile.m.enter(tile.modelData.key)
            onExited: tile.m.leave(tile.modelData.key)
            onDropped: drop => { tile.m.leave(tile.modelData.key); if (tile.m.dropOnTile([drop.text], tile.modelData.key)) drop.accept() }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        Row {
            spacing: 6
            anchors.verticalCenter: parent.verticalCenter
            Slot { m: board.model; rightSide: false; visible: board.model.leftSlot }
            Repeater { model: board.model.left; delegate: Tile { m: board.model } }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 22
            radius: 6
            color: "black"
            Rectangle { anchors.centerIn: parent; width: 6; height: 6; radius: 3; color: Qt.rgba(1, 1, 1, 0.15) }
        }
        Row {
            spacing: 6
            anchors.verticalCenter: parent.verticalCenter
            Repeater { model: board.model.right; delegate: Tile { m: board.model } }
            Slot { m: board.model; rightSide: true; visible: board.model.rightSlot }
        }
    }
    PaneText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: board.model.hint
        secondary: true
        font.pixelSize: Design.smallFontSize
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        topPadding: 2
        PaneButton { objectName: "fromStore"; symbol: "sparkles.rectangle.stack"; text: Tr.L("Thêm từ Kho biểu tượng"); onClicked: board.model.openStore() }
        PaneButton {
            objectName: "restartMotion"
            visible: board.model.animated
            symbol: "arrow.triangle.2.circlepath"
            text: Tr.L("Đồng bộ chuyển động")
            ToolTip.visible: hovered
            ToolTip.text: Tr.L("Cho mọi biểu tượng động chạy lại từ đầu cùng lúc")
            onClicked: board.model.restart()
        }
    }
    BadgeEditorSheet {
        editor: board.model.editor
        onOpenPane: pane => board.openPane(pane)
    }
}
