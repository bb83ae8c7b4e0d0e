pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// Upcoming and running calendar events: all-day rows, the next event featured, then short rows;
// each with its join button (meeting links) and a button that hides it from the island.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: col.implicitHeight + 20
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, 0.06)

    // Hiding an event lays the card out again on a spring.
    readonly property var dismissSpring: IslandMotion.spring(0.5, 0.85)
    property bool springing: false
    function dismiss(id) {
        c.springing = true
        settle.restart()
        c.view.dismissEvent(id)
    }
    Timer { id: settle; interval: c.dismissSpring.duration; onTriggered: c.springing = false }
    Behavior on implicitHeight {
        enabled: c.springing
        NumberAnimation { duration: c.dismissSpring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: c.dismissSpring.curve }
    }

    // The hide button of a row: an xmark of `size` in a square of size + 8.
    component Close: Item {
        id: close
        required property string eventId
        property real size: 8
        objectName: "eventClose"
        width: size + 8
        height: size + 8
        Symbol { anchors.centerIn: parent; name: "xmark"; color: Design.islandGrey; size: close.size }
        MouseArea { anchors.fill: parent; onClicked: c.dismiss(close.eventId) }
        HoverHandler { id: closeHover }
        IslandTip { hovered: closeHover.hovered; alignRight: true; text: c.view.tr("Ẩn sự kiện này khỏi notch") }
    }

    Column {
        id: col
        x: 10
        y: 10
        width: c.width - 20
        spacing: 8
        move: Transition {
            enabled: c.springing
            NumberAnimation { property: "y"; duration: c.dismissSpring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: c.dismissSpring.curve }
        }
        Repeater {
            model: c.card.rows
            delegate: Column {
                id: r
                required property var modelData
                required property int index
                readonly property bool featured: modelData.group === "featured"
                readonly property bool allDay: modelData.group === "allDay"
                // The line between the last all-day row and the first timed one.
                readonly property bool divided: !allDay && index > 0 && c.card.rows[index - 1].group === "allDay"
                width: col.width
                spacing: 8
                Rectangle { visible: r.divided; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.08) }
                Item {
                    width: parent.width
                    height: r.featured ? 44 : 18
                    // All-day: the sun, "Cả ngày", title and detail.
                    Row {
                        visible: r.allDay
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - allDayClose.width - 6
                        spacing: 8
                        Item {
                            width: 15
                            height: 15
                            anchors.verticalCenter: parent.verticalCenter
                            Symbol { anchors.centerIn: parent; name: "sun.max.fill"; color: r.modelData.color; size: 10 }
                        }
                        Text {
                            id: allDayLabel
                            anchors.verticalCenter: parent.verticalCenter
                            text: c.view.tr("Cả ngày")
                            textFormat: Text.PlainText
                            color: Design.islandGrey
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 15 - allDayLabel.width - 16
                            spacing: 6
                            Text {
                                id: allDayTitle
                                width: Math.min(implicitWidth, parent.width)
                                elide: Text.ElideRight
                                text: r.modelData.title
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 12
                                font.weight: Font.Medium
                            }
                            Text {
                                anchors.baseline: allDayTitle.baseline
                                width: Math.max(0, parent.width - allDayTitle.width - 6)
                                elide: Text.ElideRight
                                text: r.modelData.detail
                                textFormat: Text.PlainText
                                color: Design.islandGrey
                                font.pixelSize: 10
                            }
                        }
                    }
                    MouseArea {
                        id: allDayOpen
                        visible: r.allDay
                        x: 15 + 8 + allDayLabel.width + 8
                        width: parent.width - x - allDayClose.width - 6
                        height: parent.height
                        hoverEnabled: true
                        onClicked: c.view.openEvent(r.modelData.id)
                        IslandTip { hovered: allDayOpen.containsMouse; text: r.modelData.tooltip }
                    }
                    Close {
                        id: allDayClose
                        visible: r.allDay
                        eventId: r.modelData.id
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    // Featured: colour bar, title, time span and status, progress while running.
                    Rectangle {
                        visible: r.featured
                        width: 4
                        height: 40
                        radius: 2
                        color: r.modelData.color
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        visible: r.featured
                        x: 14
                        width: parent.width - x - 10 - (join.visible ? join.width + 6 : 0) - 18
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 3
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            text: r.modelData.title
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            MouseArea { anchors.fill: parent; onClicked: c.view.openEvent(r.modelData.id) }
                            HoverHandler { id: titleHover0 }
                            IslandTip { hovered: titleHover0.hovered; text: r.modelData.tooltip }
                        }
                        Row {
                            width: parent.width
                            spacing: 5
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 6
                                height: 6
                                radius: 3
                                color: r.modelData.running ? r.modelData.color : "transparent"
                                border.color: r.modelData.color
                                border.width: 1.2
                            }
                            Text {
                                width: parent.width - 11
                                elide: Text.ElideRight
                                text: r.modelData.span + " · " + r.modelData.status
                                textFormat: Text.PlainText
                                color: r.modelData.running || r.modelData.soon ? r.modelData.color : Design.islandGrey
                                font.pixelSize: 11
                            }
                        }
                        Item {
                            visible: r.modelData.running
                            width: parent.width
                            height: 5
                            ProgressLine {
                                objectName: "eventProgress"
                                y: 2
                                width: parent.width
                                value: r.modelData.elapsed
                                tint: r.modelData.color
                            }
                        }
                    }
                    // The join button: shown as written in every language.
                    Rectangle {
                        id: join
                        objectName: "eventJoin"
                        visible: r.featured && r.modelData.hasLink
                        anchors.right: featuredClose.left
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
                    Close {
                        id: featuredClose
                        visible: r.featured
                        eventId: r.modelData.id
                        size: 10
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    // Short row: dot, start time, title, status, join icon.
                    Row {
                        visible: r.modelData.group === "row"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - rowStatus.width - (rowJoin.visible ? rowJoin.width + 8 : 0) - rowClose.width - 16
                        spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 11
                            height: 7
                            color: "transparent"
                            Rectangle {
                                x: 4
                                width: 7
                                height: 7
                                radius: 3.5
                                color: r.modelData.running ? r.modelData.color : "transparent"
                                border.color: r.modelData.color
                                border.width: 1.2
                            }
                        }
                        Text {
                            id: rowTime
                            anchors.verticalCenter: parent.verticalCenter
                            text: r.modelData.detail
                            textFormat: Text.PlainText
                            color: Design.islandGrey
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - 11 - rowTime.width - 16)
                            elide: Text.ElideRight
                            text: r.modelData.title
                            textFormat: Text.PlainText
                            color: Qt.rgba(1, 1, 1, 0.9)
                            font.pixelSize: 12
                            MouseArea { anchors.fill: parent; onClicked: c.view.openEvent(r.modelData.id) }
                            HoverHandler { id: titleHover1 }
                            IslandTip { hovered: titleHover1.hovered; text: r.modelData.tooltip }
                        }
                    }
                    Text {
                        id: rowStatus
                        visible: r.modelData.group === "row"
                        anchors.right: rowJoin.visible ? rowJoin.left : rowClose.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: r.modelData.status
                        textFormat: Text.PlainText
                        color: Design.islandGrey
                        font.pixelSize: 10
                    }
                    Item {
                        id: rowJoin
                        objectName: "eventJoinIcon"
                        visible: r.modelData.group === "row" && r.modelData.hasLink
                        anchors.right: rowClose.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        Symbol { anchors.centerIn: parent; name: "video.fill"; color: Design.islandGreen; size: 10 }
                        MouseArea { anchors.fill: parent; onClicked: c.view.joinMeeting(r.modelData.id) }
                        HoverHandler { id: joinHover }
                        IslandTip { hovered: joinHover.hovered; alignRight: true; text: c.view.tr("Tham gia") }
                    }
                    Close {
                        id: rowClose
                        visible: r.modelData.group === "row"
                        eventId: r.modelData.id
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                    }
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
