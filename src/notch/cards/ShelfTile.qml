import QtQuick
import QtQuick.Controls
import Quillmaren

// One shelved file: its preview and name, picked or not, dimmed when the file is gone. The whole
// tile is a drag source of its files (text/uri-list); clicks pick, a double click opens.
Item {
    id: tile
    required property var modelData
    required property NotchView view
    required property Menu menu
    readonly property bool picked: modelData.estimated
    readonly property bool missing: !modelData.working
    property bool dragged: false
    property point pressedAt
    // Taken off the shelf: it closes up with the given spring ({duration, curve}) and takes no input.
    property bool leaving: false
    property var spring: ({ duration: 0, curve: [] })
    objectName: "shelfTile"
    width: leaving ? 0 : 70
    height: 80
    opacity: leaving ? 0 : 1
    scale: leaving ? 0.6 : 1
    enabled: !leaving
    clip: leaving
    Behavior on width { NumberAnimation { duration: tile.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: tile.spring.curve } }
    Behavior on opacity { NumberAnimation { duration: tile.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: tile.spring.curve } }
    Behavior on scale { NumberAnimation { duration: tile.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: tile.spring.curve } }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: tile.picked ? Qt.rgba(0.04, 0.52, 1, 0.28) : Qt.rgba(1, 1, 1, 0.04)
        border.width: tile.picked ? 1.5 : 0
        border.color: Design.islandBlue
    }
    Column {
        x: 4
        y: 6
        width: 62
        spacing: 4
        FileThumbItem {
            objectName: "shelfThumb"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            url: tile.modelData.url
            opacity: tile.missing ? 0.35 : 1
        }
        Text {
            width: 62
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            maximumLineCount: 1
            text: tile.modelData.title
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, tile.missing ? 0.4 : 0.85)
            font.pixelSize: 9
        }
    }
    Rectangle {
        visible: tile.picked
        x: tile.width - width / 2 - 3
        y: -height / 2 + 3
        width: 14
        height: 14
        radius: 7
        color: Design.islandBlue
        Symbol { anchors.centerIn: parent; name: "checkmark"; size: 9 }
    }

    HoverHandler { id: tileHover }
    IslandTip { hovered: tileHover.hovered; text: tile.modelData.tooltip }
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.proposedAction: Qt.CopyAction
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            tile.dragged = false
            tile.pressedAt = Qt.point(mouse.x, mouse.y)
            if (mouse.button === Qt.RightButton) {
                tile.menu.url = tile.modelData.id
                tile.menu.popup()
            }
        }
        onPositionChanged: mouse => {
            if (tile.dragged || !(mouse.buttons & Qt.LeftButton))
                return
            // More than 3 points from the press: a drag of the files, copied wherever they land.
            if (Math.hypot(mouse.x - tile.pressedAt.x, mouse.y - tile.pressedAt.y) <= 3)
                return
            tile.dragged = true
            const uris = tile.view.shelfDrag(tile.modelData.id)
            if (uris.length === 0)
                return
            tile.Drag.mimeData = { "text/uri-list": uris }
            tile.Drag.imageSource = tile.view.shelfDragImage(tile.modelData.id)
            tile.view.dragBegan()
            tile.Drag.active = true
        }
        onClicked: mouse => {
            if (!tile.dragged && mouse.button === Qt.LeftButton)
                tile.view.shelfToggle(tile.modelData.id)
        }
        onDoubleClicked: mouse => {
            if (!tile.dragged && mouse.button === Qt.LeftButton)
                tile.view.openFile(tile.modelData.id)
        }
    }
}
