pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Quillmaren

// The file shelf: its files as tiles to pick, reveal or take off the shelf; an empty drop box.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: col.implicitHeight + 20
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, c.card.flag ? 0.14 : 0.06)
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
                Text { text: c.card.title; textFormat: Text.PlainText; color: "white"; font.pixelSize: 12; font.weight: Font.DemiBold }
                Text { visible: !c.card.flag2; text: c.card.count; color: Design.islandGrey; font.pixelSize: 11 }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                PillButton { visible: c.card.count > 0; title: c.card.value; onClicked: c.view.shelfSelectAll() }
                Repeater {
                    model: c.card.count > 0 ? [["folder", "reveal"], [c.card.symbol, "remove"], ["plus.circle.fill", "add"]]
                                            : [["plus.circle.fill", "add"]]
                    delegate: Rectangle {
                        id: tool
                        required property var modelData
                        width: 22
                        height: 22
                        radius: 11
                        color: Qt.rgba(1, 1, 1, 0.12)
                        Symbol { anchors.centerIn: parent; name: tool.modelData[0]; color: Design.islandGrey; size: 11 }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: tool.modelData[1] === "reveal" ? c.view.shelfReveal()
                                     : tool.modelData[1] === "remove" ? c.view.shelfRemove() : c.view.pickShelf()
                        }
                    }
                }
            }
        }
        Flow {
            visible: c.card.count > 0
            width: parent.width
            spacing: 6
            Repeater {
                model: c.card.rows
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    width: 92
                    height: 52
                    radius: 8
                    color: modelData.estimated ? Qt.rgba(0.04, 0.52, 1, 0.35) : Qt.rgba(1, 1, 1, 0.08)
                    opacity: modelData.working ? 1 : 0.4
                    Symbol { anchors.horizontalCenter: parent.horizontalCenter; y: 6; name: "doc.fill"; color: Design.islandGrey; size: 20 }
                    Text {
                        x: 4
                        width: parent.width - 8
                        y: 32
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideMiddle
                        text: tile.modelData.title
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 10
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: c.view.shelfToggle(tile.modelData.id)
                        onDoubleClicked: c.view.revealFile(tile.modelData.id)
                    }
                }
            }
        }
        Text {
            visible: c.card.count > 0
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
}
