import QtQuick
import Quillmaren

// One candidate row of usage-limit badges: a ring, the window's name and a short text each, then
// how many windows were left out.
Row {
    id: r
    required property var row
    spacing: 6
    Repeater {
        model: r.row.badges
        delegate: Row {
            id: badge
            required property var modelData
            spacing: 3
            HoverHandler { id: hover }
            IslandTip { hovered: hover.hovered; text: badge.modelData.tooltip }
            Ring {
                size: 12
                line: 2
                value: badge.modelData.fraction
                tint: badge.modelData.color
                trackColor: Qt.rgba(1, 1, 1, 0.15)
                anchors.verticalCenter: parent.verticalCenter
                Behavior on value { NumberAnimation { duration: 400; easing.type: Easing.InOutQuad } }
            }
            Text {
                visible: text.length > 0
                text: badge.modelData.label
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: 9
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
            RollingText {
                visible: text.length > 0
                text: badge.modelData.detail
                color: badge.modelData.color
                pixelSize: 9
                weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Text {
        visible: r.row.more.length > 0
        text: r.row.more
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.5)
        font.pixelSize: 9
        font.weight: Font.DemiBold
        anchors.verticalCenter: parent.verticalCenter
        HoverHandler { id: moreHover }
        IslandTip { hovered: moreHover.hovered; alignRight: true; text: r.row.moreTooltip }
    }
}
