pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// A running agent or build: header with name and count, then up to four job rows.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: col.implicitHeight + 2 * Design.cardPadding
    Behavior on implicitHeight { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, 0.06)
    Column {
        id: col
        x: Design.cardPadding
        y: Design.cardPadding
        width: c.width - 2 * Design.cardPadding
        spacing: 7
        Item {
            width: parent.width
            height: 20
            MouseArea { anchors.fill: parent; enabled: c.card.tappable; onClicked: c.view.openItem(c.card.id) }
            Row {
                id: head
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                ItemIcon {
                    objectName: "itemCardIcon-" + c.card.icon.kind
                    icon: c.card.icon
                    size: 20
                    glides: c.view.glides
                    glideKey: c.card.id
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: c.card.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            // The widest limit row that fits beside the full name; none when even the narrowest does not.
            Repeater {
                id: candidates
                model: c.card.limits
                delegate: LimitRow { required property var modelData; row: modelData; opacity: 0; enabled: false }
            }
            Row {
                id: right
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                readonly property real room: parent.width - head.implicitWidth - 6 - count.width - spacing
                readonly property int level: {
                    const widths = []
                    for (let i = 0; i < candidates.count; ++i)
                        widths.push((candidates.itemAt(i) as Item)?.implicitWidth ?? 0)
                    return IslandMotion.fit(widths, room)
                }
                LimitRow {
                    visible: right.level >= 0
                    row: right.level >= 0 ? c.card.limits[right.level] : { badges: [], more: "", moreTooltip: "" }
                    anchors.verticalCenter: parent.verticalCenter
                }
                Rectangle {
                    id: count
                    objectName: "itemCardCount"
                    HoverHandler { id: countHover }
                    IslandTip { hovered: countHover.hovered; alignRight: true; text: c.card.countTooltip }
                    width: countText.implicitWidth + 12
                    height: 16
                    radius: 8
                    color: c.card.tint
                    // The digits roll when the number of jobs changes.
                    RollingText {
                        id: countText
                        anchors.centerIn: parent
                        text: String(c.card.count)
                        color: "black"
                        pixelSize: 11
                        weight: Font.Bold
                    }
                }
            }
        }
        Repeater {
            model: c.card.rows
            delegate: Column {
                id: row
                required property var modelData
                width: col.width
                spacing: 4
                Item {
                    objectName: "jobRow-" + row.modelData.id
                    width: parent.width
                    height: 16
                    MouseArea { anchors.fill: parent; enabled: row.modelData.url.length > 0; onClicked: c.view.openJob(row.modelData.url) }
                    HoverHandler { id: rowHover }
                    // The log mark has its own tip; the row's gives way while the pointer is on it.
                    IslandTip { hovered: rowHover.hovered && !logHover.hovered; text: row.modelData.tooltip }
                    Item {
                        id: mark
                        width: 20
                        height: 16
                        ItemIcon {
                            anchors.centerIn: parent
                            icon: row.modelData.icon
                            size: 15
                        }
                        StatusDot {
                            objectName: "jobDot"
                            visible: row.modelData.dot
                            anchors.centerIn: parent
                            working: row.modelData.working
                            tint: c.card.tint
                        }
                    }
                    Text {
                        x: 28
                        width: parent.width - 28 - detail.width - 8 - (log.visible ? 16 : 0)
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.9)
                        font.pixelSize: 12
                        font.weight: Font.Medium
                    }
                    Text {
                        id: detail
                        anchors.right: log.visible ? log.left : parent.right
                        anchors.rightMargin: log.visible ? 6 : 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width * 0.45)
                        elide: Text.ElideRight
                        text: row.modelData.detail
                        textFormat: Text.PlainText
                        color: row.modelData.working ? c.card.tint : Design.islandGrey
                        font.pixelSize: 11
                    }
                    Symbol {
                        id: log
                        visible: row.modelData.url.length > 0
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: "text.alignleft"
                        color: Design.islandGrey
                        size: 10
                        HoverHandler { id: logHover }
                        IslandTip { hovered: logHover.hovered; alignRight: true; text: c.view.tr("Mở log") }
                    }
                }
                ProgressLine {
                    visible: row.modelData.hasProgress
                    x: 28
                    width: parent.width - 28
                    value: row.modelData.progress
                    estimated: row.modelData.estimated
                    tint: c.card.tint
                }
            }
        }
        Text {
            visible: c.card.overflow.length > 0
            x: 28
            text: c.card.overflow
            textFormat: Text.PlainText
            color: Design.islandGrey
            font.pixelSize: 11
        }
    }
}
