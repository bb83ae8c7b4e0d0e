import QtQuick
import QtQuick.Controls
import Quillmaren

// Sidebar of panes with the update footer, and the selected pane in a scrolling column.
Item {
    id: content
    required property SettingsViews views
    readonly property SettingsRoot root: views.root

    Rectangle {
        id: sidebar
        width: Design.sidebarWidth
        height: parent.height
        color: Design.sidebarBackground
        ListView {
            id: paneList
            objectName: "paneList"
            anchors.top: parent.top
            anchors.topMargin: 8
            width: parent.width
            height: parent.height - footer.height - 8
            focus: true
            clip: true
            model: content.root.panes
            keyNavigationEnabled: true
            currentIndex: content.root.paneIndex
            onCurrentIndexChanged: if (currentIndex !== content.root.paneIndex) content.root.paneIndex = currentIndex
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: paneList.width
                height: 30
                highlighted: ListView.isCurrentItem
                onClicked: content.root.pane = modelData.id
                background: Rectangle {
                    x: 6
                    width: parent.width - 12
                    radius: 6
                    color: parent.highlighted ? Design.accent : "transparent"
                }
                contentItem: Row {
                    spacing: 8
                    SymbolIcon { name: modelData.symbol; size: 15; color: parent.parent.highlighted ? "white" : Design.accent; anchors.verticalCenter: parent.verticalCenter }
                    PaneText { text: modelData.title; color: parent.parent.highlighted ? "white" : Design.paneText; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
        UpdateFooterView {
            id: footer
            anchors.bottom: parent.bottom
            model: content.views.footer
        }
    }

    ScrollView {
        id: detail
        x: sidebar.width
        width: parent.width - sidebar.width
        height: parent.height
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        Item {
            width: detail.availableWidth
            implicitHeight: pane.implicitHeight + 2 * Design.paneInset
            Loader {
                id: pane
                objectName: "paneLoader"
                y: Design.paneInset
                width: Math.min(Design.paneMaxWidth, parent.width - 2 * Design.paneInset)
                x: (parent.width - width) / 2
                sourceComponent: {
                    switch (content.root.pane) {
                    case "overview": return overview
                    case "modules": return modules
                    case "permissions": return permissions
                    case "agents": return agents
                    case "appearance": return appearance
                    case "sounds": return sounds
                    case "behavior": return behaviour
                    default: return placeholder
                    }
                }
            }
        }
    }

    Component { id: overview; OverviewPane { root: content.root; look: content.views.appearance } }
    Component { id: modules; ModulesPane { root: content.root } }
    Component { id: permissions; PermissionsPane { model: content.views.permissionPane } }
    Component { id: agents; WatchListView { model: content.views.watchList } }
    Component { id: appearance; AppearanceView { model: content.views.appearance } }
    Component { id: sounds; SoundsView { model: content.views.sounds } }
    Component { id: behaviour; BehaviourView { model: content.views.behaviour } }
    // Panes filled by their own subsystems.
    Component { id: placeholder; PaneText { text: content.root.paneTitle; font.pixelSize: Design.title2Size; font.bold: true } }
}
