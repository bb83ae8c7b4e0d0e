import QtQuick
import Quillmaren

// The running countdown: ring, remaining time, its length, +1′ / +5′ and stop.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: 52
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, 0.06)
    Row {
        x: Design.cardPadding
        spacing: 10
        anchors.verticalCenter: parent.verticalCenter
        Ring { size: 30; value: (c.view.now, c.view.timerFraction()); tint: c.card.tint; line: 3 }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: (c.view.now, c.view.timerText())
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.bold: true
            }
            Text { text: c.card.detail; textFormat: Text.PlainText; color: Design.islandGrey; font.pixelSize: 10 }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: Design.cardPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        PillButton { title: "+1′"; onClicked: c.view.extendTimer(1) }
        PillButton { title: "+5′"; onClicked: c.view.extendTimer(5) }
        Rectangle {
            width: 22
            height: 22
            radius: 11
            color: Qt.rgba(1, 0.27, 0.23, 0.25)
            Symbol { anchors.centerIn: parent; name: "stop.fill"; color: Design.islandRed; size: 10 }
            MouseArea { anchors.fill: parent; onClicked: c.view.stopTimer() }
            HoverHandler { id: stopHover }
            IslandTip { hovered: stopHover.hovered; alignRight: true; text: c.view.tr("Dừng hẹn giờ") }
        }
    }
}
