import QtQuick
import Quillmaren

// One chip: its leading symbol or ring, then its value. `part` draws only the lead or the value
// (a lone chip is split across the camera housing).
Row {
    id: c
    required property var chip
    property NotchView view: null
    property int iconSize: 16
    property string part: "both"
    spacing: Design.chipInnerSpacing
    // An event in progress draws its ring in place of the lead; one agent job's progress is its value.
    readonly property bool leadRing: c.chip.hasRing && c.chip.kind === "event"
    HoverHandler { id: chipHover }
    LazyTip { target: c; hovered: chipHover.hovered; text: c.chip.tooltip }

    Item {
        id: lead
        visible: c.part !== "trail"
        width: c.chip.kind === "sensor" ? sensorRow.width : c.iconSize
        height: c.iconSize
        anchors.verticalCenter: parent.verticalCenter
        Symbol {
            anchors.centerIn: parent
            visible: !c.leadRing && c.chip.kind !== "sensor" && c.chip.symbol.length > 0
            name: c.chip.symbol
            color: c.chip.symbolColor
            size: c.iconSize * c.chip.symbolScale
        }
        ItemIcon {
            objectName: "chipIcon-" + c.chip.kind + "-" + c.chip.icon.kind
            anchors.centerIn: parent
            visible: !c.leadRing && c.chip.symbol.length === 0
            icon: c.chip.icon
            size: c.iconSize
            glides: c.view ? c.view.glides : null
            glideKey: c.chip.kind === "agent" ? c.chip.id : ""
        }
        // A media chip's cover, over the player's icon until it has loaded.
        ArtworkItem {
            anchors.fill: parent
            visible: c.chip.artwork.length > 0 && loaded
            radius: 0.22 * width
            source: c.chip.artwork
        }
        Ring {
            anchors.centerIn: parent
            visible: c.leadRing
            size: c.iconSize * 0.75
            value: c.chip.ring
            tint: c.chip.symbolColor
        }
        Row {
            id: sensorRow
            visible: c.chip.kind === "sensor"
            spacing: 3
            anchors.centerIn: parent
            Symbol { visible: c.chip.sensorMic; name: "mic.fill"; color: c.chip.symbolColor; size: c.iconSize * c.chip.symbolScale }
            Symbol { visible: c.chip.sensorCamera; name: "video.fill"; color: Design.islandGreen; size: c.iconSize * c.chip.symbolScale }
        }
        Rectangle {
            visible: c.chip.raisedHand
            width: c.iconSize * 0.3 + 5
            height: width
            radius: width / 2
            color: Design.islandOrange
            border.color: "black"
            border.width: 1.5
            x: parent.width - width / 2 + c.iconSize * 0.2 - 2
            y: parent.height - height / 2 + c.iconSize * 0.14 - 2
            Symbol { anchors.centerIn: parent; name: "hand.raised.fill"; color: "white"; size: c.iconSize * 0.3 }
            SequentialAnimation on opacity {
                running: c.chip.raisedHand
                loops: Animation.Infinite
                NumberAnimation { to: 0.45; duration: 700; easing.type: Easing.InOutQuad }
                NumberAnimation { to: 1; duration: 700; easing.type: Easing.InOutQuad }
            }
        }
        SequentialAnimation on opacity {
            running: c.chip.pulse
            loops: Animation.Infinite
            NumberAnimation { to: 0.45; duration: 700; easing.type: Easing.InOutQuad }
            NumberAnimation { to: 1; duration: 700; easing.type: Easing.InOutQuad }
            onStopped: lead.opacity = 1
        }
    }
    // The small progress ring: a white track, and never less than a sliver of arc.
    Ring {
        visible: c.part !== "lead" && c.chip.hasRing && c.chip.kind === "agent"
        anchors.verticalCenter: parent.verticalCenter
        size: 11
        line: 2
        value: Math.max(0.02, c.chip.ring)
        tint: c.chip.textColor
        trackColor: Qt.rgba(1, 1, 1, 0.15)
        Behavior on value { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
    }
    Bars {
        visible: c.part !== "lead" && c.chip.kind === "media"
        color: c.chip.textColor
        anchors.verticalCenter: parent.verticalCenter
    }
    // An agent's number of jobs rolls its digits as it counts.
    RollingText {
        visible: c.part !== "lead" && c.chip.kind === "agent" && text.length > 0
        anchors.verticalCenter: parent.verticalCenter
        text: c.chip.kind === "agent" ? c.chip.text : ""
        color: c.chip.textColor
        pixelSize: Design.chipValueSize
        weight: Font.Bold
    }
    Text {
        visible: c.part !== "lead" && c.chip.kind !== "agent" && text.length > 0
        anchors.verticalCenter: parent.verticalCenter
        text: c.chip.ticking && c.view ? (c.view.now, c.view.chipText(c.chip.id)) : c.chip.text
        textFormat: Text.PlainText
        color: c.chip.textColor
        font.pixelSize: Design.chipValueSize
        font.bold: true
    }
}
