pragma ComponentBehavior: Bound
import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// The icon store: the built-in sprites by category and search; a tile's menu puts its sprite to use.
Column {
    id: store
    required property IconStore model
    spacing: 14
    RowLayout {
        width: store.width
        spacing: 10
        PaneText { text: Tr.L("Có sẵn"); font.pixelSize: Design.titleFontSize; font.bold: true }
        PaneText { text: store.model.count; secondary: true }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        TextField { objectName: "storeSearch"; implicitWidth: 140; placeholderText: Tr.L("Tìm"); text: store.model.search; onTextEdited: store.model.search = text }
        PaneButton {
            objectName: "storeRestart"
            flat: true
            implicitWidth: 30
            symbol: "arrow.triangle.2.circlepath"
            ToolTip.visible: hovered
            ToolTip.text: Tr.L("Cho mọi biểu tượng động chạy lại từ đầu cùng lúc")
            onClicked: store.model.restart()
        }
    }
    // The categories in one row that scrolls sideways.
    ListView {
        objectName: "storeChips"
        width: store.width
        height: 26
        orientation: ListView.Horizontal
        spacing: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        model: store.model.chips
        delegate: AbstractButton {
            id: chip
            required property var modelData
            height: 26
            onClicked: store.model.category = chip.modelData.value
            contentItem: PaneText {
                leftPadding: 12
                rightPadding: 12
                verticalAlignment: Text.AlignVCenter
                text: chip.modelData.title
                font.weight: chip.modelData.selected ? Font.DemiBold : Font.Normal
                color: chip.modelData.selected ? "white" : Design.paneText
            }
            background: Rectangle { radius: height / 2; color: chip.modelData.selected ? Design.accent : Qt.rgba(0.55, 0.55, 0.6, 0.15) }
        }
    }
    Grid {
        id: grid
        visible: store.model.tiles.length > 0
        columns: Math.max(1, Math.floor((store.width + 8) / 92))
        spacing: 8
        Repeater {
            model: store.model.tiles
            delegate: AbstractButton {
                id: tile
                required property var modelData
                objectName: "store-" + modelData.id
                width: (store.width - (grid.columns - 1) * 8) / grid.columns
                height: 92
                onClicked: menu.popup()
                ToolTip.visible: hovered && !dotHover.hovered
                ToolTip.text: tile.modelData.name
                ToolTip.delay: 600
                contentItem: Column {
                    spacing: 4
                    padding: 6
                    Rectangle {
                        width: tile.width - 12
                        height: 56
                        radius: 10
                        gradient: Gradient {
                            GradientStop { position: 0; color: Qt.rgba(0.16, 0.16, 0.16, 1) }
                            GradientStop { position: 1; color: "black" }
                        }
                        BadgeItem { anchors.centerIn: parent; badge: tile.modelData.art; size: 36 }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 24; height: 24; radius: 12
                            color: Design.green
                            opacity: tile.modelData.added ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            SymbolIcon { anchors.centerIn: parent; name: "checkmark"; size: 14; color: "white" }
                        }
                    }
                    PaneText { width: tile.width - 12; text: tile.modelData.name; font.pixelSize: Design.smallFontSize; elide: Text.ElideRight; horizontalAlignment: Text.AlignHCenter }
                }
                background: Rectangle { radius: 12; color: Qt.rgba(0.55, 0.55, 0.6, 0.2) }
                // The in-use dot over the preview's top right corner, with its own hover tip.
                Rectangle {
                    visible: tile.modelData.inUse
                    x: tile.width - 19
                    y: 12
                    width: 7; height: 7; radius: 3.5
                    color: Design.accent
                    HoverHandler { id: dotHover }
                    ToolTip.visible: dotHover.hovered
                    ToolTip.text: Tr.L("Đang dùng")
                }
                Menu {
                    id: menu
                    Instantiator {
                        model: store.model.menu
                        delegate: MenuItem {
                            required property var modelData
                            text: modelData.title
                            enabled: modelData.enabled
                            font.bold: modelData.action === ""
                            onTriggered: store.model.use(tile.modelData.id, modelData.action, modelData.value)
                        }
                        onObjectAdded: (i, item) => menu.insertItem(i, item)
                        onObjectRemoved: (i, item) => menu.removeItem(item)
                    }
                }
            }
        }
    }
    PaneText {
        visible: store.model.tiles.length === 0
        width: store.width
        padding: 24
        horizontalAlignment: Text.AlignHCenter
        text: store.model.empty
        secondary: true
    }
}
