import QtQuick
import Quillmaren

// Loaded components take this file's values; lint cannot follow a component's scope.
// qmllint disable unqualified

// One extra beside the island: a badge, the lock screen's padlock (with what went wrong), or the
// battery.
Item {
    id: e
    required property var extra
    property real size: 16
    implicitWidth: e.extra.kind === "badge" ? (badge.item ? (badge.item as Item).implicitWidth : e.size) : row.implicitWidth
    implicitHeight: size
    width: implicitWidth
    height: implicitHeight

    Loader {
        id: badge
        active: e.extra.kind === "badge"
        sourceComponent: BadgeItem { badge: e.extra.badge; size: e.size }
    }
    Row {
        id: row
        visible: e.extra.kind !== "badge"
        spacing: e.extra.kind === "lock" ? 5 : 3
        anchors.verticalCenter: parent.verticalCenter
        Symbol {
            name: e.extra.symbol
            color: e.extra.color
            size: e.extra.kind === "battery" ? e.size * 0.8 : e.extra.symbolSize
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: text.length > 0
            text: e.extra.text
            textFormat: Text.PlainText
            color: e.extra.color
            font.pixelSize: e.extra.kind === "lock" ? 11 : 10
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // An attempt's form replaces the plain padlock with a soft entrance; the plain one has none.
    readonly property string form: e.extra.kind === "lock" ? e.extra.symbol + e.extra.text + e.extra.color : ""
    onFormChanged: if (e.extra.kind === "lock" && (e.extra.symbol !== "lock.fill" || e.extra.text.length > 0)) swap.play()
    Liquid { id: swap; target: row; shown: false; motion: "smooth" }
}
