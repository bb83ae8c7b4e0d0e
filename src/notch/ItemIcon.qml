pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// An item's or job's picture from its IconView: the user's badge, the application's icon, a
// white symbol on a tinted tile, or a tinted symbol. Kind "none" takes no space.
Item {
    id: i
    required property var icon
    property real size: 16
    readonly property string kind: i.icon ? i.icon.kind : "none"
    implicitWidth: kind === "none" ? 0 : size
    implicitHeight: kind === "none" ? 0 : size
    width: implicitWidth
    height: implicitHeight
    // Not a Loader: with bound components (this file's pragma) Qt 6.4 refuses to load an inline one.
    BadgeItem {
        visible: i.kind === "badge"
        anchors.centerIn: parent
        badge: i.kind === "badge" ? i.icon.badge : ({})
        size: i.size
    }
    AppIconItem {
        visible: i.kind === "app"
        anchors.fill: parent
        app: i.kind === "app" ? i.icon.app : ""
    }
    Rectangle {
        visible: i.kind === "tile"
        anchors.centerIn: parent
        width: i.size * 0.86
        height: width
        radius: i.size * 0.28
        color: i.icon ? i.icon.tint : "white"
        Symbol {
            anchors.centerIn: parent
            name: i.icon ? i.icon.symbol : ""
            color: "white"
            size: i.size * 0.5
        }
    }
    Symbol {
        visible: i.kind === "symbol"
        anchors.centerIn: parent
        name: i.icon ? i.icon.symbol : ""
        color: i.icon ? i.icon.tint : "white"
        size: i.size * 0.72
    }
}
