pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// Upcoming and running calendar events: all-day rows, the next event featured, then short rows.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: col.implicitHeight + 20
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, 0.06)
    Column {
        id: col
        x: 10
        y: 10
        width: c.width - 20
        spacing: 8
        Repeater {
            model: c.card.rows
            delegate: Item {
                id: r
                required property var modelData
                readonly property bool featured: modelData.group === "featured"
                width: col.width
                height: featured ? 44 : 18
                Rectangle {
                    visible: r.featured
                    width: 4
                    height: 40
                    radius: 2
                    color: r.modelData.color
                    anchors.verticalCenter: parent.verticalCenter
                }
                Symbol {
                    visible: r.modelData.group === "allDay"
                    name: "sun.max.fill"
                    color: r.modelData.color
                    size: 11
                    anchors.verticalCenter: parent.verticalCenter
                }
                Rectangle {
                    visible: r.modelData.group === "row"
                    x: 4
                    width: 7
                    height: 7
                    radius: 3.5
                    color: r.modelData.running ? r.modelData.color : "transparent"
                    border.color: r.modelData.color
                    border.width: 1.2
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    x: r.featured ? 14 : 20
                    width: parent.width - x - 30 - (join.visible ? join.width + 6 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: r.featured ? r.modelData.title
                                         : (r.modelData.group === "allDay" ? r.modelData.title + "  " + r.modelData.detail
                                                                            : r.modelData.detail + "  " + r.modelData.title)
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: r.featured ? 13 : 12
                        font.weight: r.featured ? Font.DemiBold : Font.Normal
                        MouseArea { anchors.fill: parent; onClicked: c.view.openEvent(r.modelData.id) }
                    }
                    Text {
                        visible: r.featured
                        width: parent.width
                        elide: Text.ElideRight
                        text: r.modelData.span + " · " + r.modelData.status
                        textFormat: Text.PlainText
                        color: r.modelData.running || r.modelData.soon ? r.modelData.color : Design.islandGrey
                        font.pixelSize: 11
                    }
                    Item {
                        visible: r.featured && r.modelData.running
                        width: parent.width
                        height: 3
                        Rectangle { anchors.fill: parent; radius: 1.5; color: Qt.rgba(1, 1, 1, 0.12) }
                        Rectangle { height: 3; radius: 1.5; width: parent.width * r.modelData.elapsed; color: r.modelData.color }
                    }
                }
                Text {
                    visible: r.modelData.group === "row"
                    anchors.right: join.visible ? join.left : close.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: r.modelData.status
                    textFormat: Text.PlainText
                    color: Design.islandGrey
                    font.pixelSize: 10
                }
                Rectangle {
                    id: join
                    visible: r.modelData.hasLink
                    anchors.right: close.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: joinRow.implicitWidth + 20
                    height: 24
                    radius: 12
                    color: Qt.rgba(0.19, 0.82, 0.35, 0.8)
                    Row {
                        id: joinRow
                        anchors.centerIn: parent
                        spacing: 4
                        Symbol { name: "video.fill"; size: 11; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: c.view.tr("Tham gia"); textFormat: Text.PlainText; color: "white"; font.pixelSize: 11; font.weight: Font.DemiBold }
                    }
                    MouseArea { anchors.fill: parent; onClicked: c.view.joinMeeting(r.modelData.id) }
                }
                Item {
                    id: close
                    width: 18
                    height: 18
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol { anchors.centerIn: parent; name: "xmark"; color: Design.islandGrey; size: 9 }
                    MouseArea { anchors.fill: parent; onClicked: c.view.dismissEvent(r.modelData.id) }
                }
            }
        }
        Text {
            visible: c.card.overflow.length > 0
            x: 14
            text: c.card.overflow
            textFormat: Text.PlainText
            color: Design.islandGrey
            font.pixelSize: 10
        }
    }
}
