pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Quillmaren

// The file shelf: its files as tiles to pick, open, reveal, drag out or take off the shelf (the
// files themselves stay where they are); an empty drop box.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: col.implicitHeight + 20
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, c.card.flag ? 0.14 : 0.06)

    // Taking files off from the header springs: the store changes at once, while the tiles drawn
    // before it stay a moment so the removed ones can close up and the rest slide into place.
    readonly property var removalSpring: IslandMotion.spring(0.5, 0.85)
    property var shownRows: null
    property var leaving: []
    function removeWithSpring() {
        const rows = c.card.rows
        let targets = rows.filter(r => r.estimated).map(r => r.id)
        if (targets.length === 0)
            targets = rows.map(r => r.id)
        c.shownRows = rows
        c.leaving = targets
        c.view.shelfRemove()
        springEnd.restart()
    }
    Timer {
        id: springEnd
        interval: c.removalSpring.duration + 50
        onTriggered: {
            c.shownRows = null
            c.leaving = []
        }
    }

    Column {
        id: col
        x: 10
        y: 10
        width: c.width - 20
        spacing: 8
        Item {
            width: parent.width
            height: 22
            Row {
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Symbol { visible: !c.card.flag2; name: "tray.full.fill"; size: 12; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "shelfTitle"; text: c.card.title; textFormat: Text.PlainText; color: "white"; font.pixelSize: 12; font.weight: Font.DemiBold }
                Text { visible: !c.card.flag2; text: c.card.count; color: Design.islandGrey; font.pixelSize: 11; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                PillButton {
                    visible: c.card.count > 0
                    title: c.card.value
                    implicitHeight: 20
                    fontSize: 10
                    fill: Qt.rgba(1, 1, 1, 0.1)
                    tint: Qt.rgba(1, 1, 1, 0.85)
                    onClicked: c.view.shelfSelectAll()
                }
                Repeater {
                    model: (c.card.count > 0 && c.card.flag2 ? [["arrow.up.forward.app", "open"]] : [])
                           .concat(c.card.count > 0 ? [["folder", "reveal"], ["iphone", "share"], [c.card.symbol, "remove"]] : [])
                           .concat([["plus", "add"], ["folder.fill", "addFolder"]])
                    delegate: Item {
                        id: tool
                        required property var modelData
                        objectName: "shelf-" + tool.modelData[1]
                        width: 20
                        height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        Symbol { anchors.centerIn: parent; name: tool.modelData[0]; color: Design.islandGrey; size: 11 }
                        HoverHandler { id: toolHover }
                        IslandTip {
                            hovered: toolHover.hovered
                            alignRight: true
                            text: {
                                const action = tool.modelData[1]
                                if (action === "open")
                                    return c.view.tr("Mở")
                                if (action === "reveal")
                                    return c.view.tr("Hiện trong Finder")
                                if (action === "remove")
                                    return c.card.tooltip
                                if (action === "share")
                                    return c.card.texts[0]
                                if (action === "addFolder")
                                    return c.view.tr("Thêm thư mục…")
                                return c.view.tr("Thêm file…")
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                const action = tool.modelData[1]
                                if (action === "open")
                                    c.view.shelfOpen()
                                else if (action === "reveal")
                                    c.view.shelfReveal()
                                else if (action === "remove")
                                    c.removeWithSpring()
                                else if (action === "share")
                                    c.view.shelfShare()
                                else
                                    c.view.pickShelf(action === "addFolder")
                            }
                        }
                    }
                }
            }
        }
        Flickable {
            id: files
            visible: c.card.count > 0
            width: parent.width
            height: 84
            contentWidth: tiles.width + 4
            contentHeight: height
            clip: true
            // Dragging a tile carries its files out; the row moves with the wheel only.
            interactive: false
            Row {
                id: tiles
                x: 2
                y: 2
                spacing: 8
                Repeater {
                    model: c.shownRows !== null ? c.shownRows : c.card.rows
                    delegate: ShelfTile {
                        id: shelfTile
                        view: c.view
                        menu: tileMenu
                        leaving: c.leaving.indexOf(shelfTile.modelData.id) >= 0
                        spring: c.removalSpring
                    }
                }
            }
            WheelHandler {
                onWheel: event => {
                    const step = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                    files.contentX = Math.max(0, Math.min(files.contentWidth - files.width, files.contentX - step / 2))
                }
            }
        }
        Text {
            visible: c.card.count > 0
            width: parent.width
            elide: Text.ElideRight
            text: c.card.detail
            textFormat: Text.PlainText
            color: Design.islandGrey
            font.pixelSize: 9
        }
        Item {
            visible: c.card.count === 0
            width: parent.width
            height: 44
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: Design.islandGrey
                    strokeWidth: 1
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [4, 4]
                    fillColor: "transparent"
                    startX: 10; startY: 0.5
                    PathLine { x: col.width - 10; y: 0.5 }
                    PathArc { x: col.width - 0.5; y: 10; radiusX: 9.5; radiusY: 9.5 }
                    PathLine { x: col.width - 0.5; y: 34 }
                    PathArc { x: col.width - 10; y: 43.5; radiusX: 9.5; radiusY: 9.5 }
                    PathLine { x: 10; y: 43.5 }
                    PathArc { x: 0.5; y: 34; radiusX: 9.5; radiusY: 9.5 }
                    PathLine { x: 0.5; y: 10 }
                    PathArc { x: 10; y: 0.5; radiusX: 9.5; radiusY: 9.5 }
                }
            }
            Text {
                anchors.centerIn: parent
                text: c.card.summary
                textFormat: Text.PlainText
                color: c.card.flag ? "white" : Design.islandGrey
                font.pixelSize: 11
            }
        }
    }

    // One tile's menu: open, reveal or take off the shelf that one file, whatever is picked. While
    // it is open the island stays open.
    Menu {
        id: tileMenu
        property string url
        onAboutToShow: c.view.setPresenting(true)
        onClosed: c.view.setPresenting(false)
        MenuItem { text: c.view.tr("Mở"); onTriggered: c.view.openFile(tileMenu.url) }
        MenuItem { text: c.view.tr("Hiện trong Finder"); onTriggered: c.view.revealFile(tileMenu.url) }
        MenuItem { text: c.view.tr("Gửi tới điện thoại"); onTriggered: c.view.shareFile(tileMenu.url) }
        MenuItem { text: c.view.tr("Bỏ khỏi khay"); onTriggered: c.view.removeFile(tileMenu.url) }
    }
}
