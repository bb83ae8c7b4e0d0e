import QtQuick
import Quillmaren

// The running countdown: ring, remaining time, its length, +1′ / +5′ and stop.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: content.height + 2 * 10
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.06)
    Row {
        id: content
        x: 10
        spacing: 12
        anchors.verticalCenter: parent.verticalCenter
        Ring {
            size: 34
            line: 3
            value: (c.view.now, c.view.timerFraction())
            tint: c.card.tint
            trackColor: Qt.rgba(1, 1, 1, 0.12)
            anchors.verticalCenter: parent.verticalCenter
            Symbol { anchors.centerIn: parent; name: "timer"; size: 12; color: c.card.tint }
        }
        Column {
            spacing: 1
            anchors.verticalCenter: parent.verticalCenter
            RollingText {
                text: (c.view.now, c.view.timerText())
                color: "white"
                pixelSize: 20
                weight: Font.DemiBold
                down: true
            }
            Text { text: c.card.detail; textFormat: Text.PlainText; color: Design.islandGrey; font.pixelSize: 11 }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        PillButton { title: "+1′"; onClicked: c.view.extendTimer(1); anchors.verticalCenter: parent.verticalCenter }
        PillButton { title: "+5′"; onClicked: c.view.extendTimer(5); anchors.verticalCenter: parent.verticalCenter }
        Rectangle {
            width: 26
            height: 26
            radius: 13
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(1, 0.23, 0.19, 0.7)
            Symbol { anchors.centerIn: parent; name: "stop.fill"; color: "white"; size: 11 }
            MouseArea { anchors.fill: parent; onClicked: c.view.stopTimer() }
            HoverHandler { id: stopHover }
            IslandTip { hovered: stopHover.hovered; alignRight: true; text: c.view.tr("Dừng hẹn giờ") }
        }
    }
}
