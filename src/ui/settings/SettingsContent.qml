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
            // Tab comes here like to any control; Up and Down then change the pane.
            activeFocusOnTab: true
            clip: true
            model: Design.rowsOf(content.root.panes, { root: content.root, width: paneList.width })
            keyNavigationEnabled: true
            currentIndex: content.root.paneIndex
            onCurrentIndexChanged: if (currentIndex !== content.root.paneIndex) content.root.paneIndex = currentIndex
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                width: entry.modelData.width
                height: 30
                highlighted: ListView.isCurrentItem
                onClicked: entry.modelData.root.pane = entry.modelData.d.id
                background: Rectangle {
                    x: 6
                    width: entry.width - 12
                    radius: 6
                    color: entry.highlighted ? Design.accent : "transparent"
                    // The keyboard is on the list: a ring round the selected row.
                    Rectangle {
                        visible: entry.highlighted && entry.ListView.view.activeFocus
                        anchors.fill: parent
                        anchors.margins: -2
                        radius: 8
                        color: "transparent"
                        border.width: 2
                        border.color: Design.focusRing
                    }
                }
                contentItem: Row {
                    spacing: 8
                    SymbolIcon { name: entry.modelData.d.symbol; size: 15; color: entry.highlighted ? "white" : Design.accent; anchors.verticalCenter: parent.verticalCenter }
                    PaneText { text: entry.modelData.d.title; color: entry.highlighted ? "white" : Design.paneText; anchors.verticalCenter: parent.verticalCenter }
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
            implicitHeight: pane.y + pane.implicitHeight + Design.paneInset
            // The selected pane's title heads the column.
            PaneText {
                id: paneTitle
                objectName: "paneTitle"
                x: pane.x
                y: Design.paneInset
                text: content.root.paneTitle
                font.pixelSize: Design.titleFontSize
                font.weight: Font.DemiBold
            }
            Loader {
                id: pane
                objectName: "paneLoader"
                y: paneTitle.y + paneTitle.height + 14
                width: Math.min(Design.paneMaxWidth, parent.width - 2 * Design.paneInset)
                x: (parent.width - width) / 2
            }
        }
    }

    // Each pane is made afresh whenever it is selected.
    function showPane() {
        const v = content.views
        // Every pane opens at its top.
        detail.ScrollBar.vertical.position = 0
        switch (content.root.pane) {
        case "overview": pane.setSource("OverviewPane.qml", { root: v.root, look: v.appearance }); break
        case "modules": pane.setSource("ModulesPane.qml", { root: v.root }); break
        case "permissions": pane.setSource("PermissionsPane.qml", { model: v.permissionPane }); break
        case "agents": pane.setSource("WatchListView.qml", { model: v.watchList }); break
        case "appearance": pane.setSource("AppearanceView.qml", { model: v.appearance }); break
        case "sounds": pane.setSource("SoundsView.qml", { model: v.sounds }); break
        case "behavior": pane.setSource("BehaviourView.qml", { model: v.behaviour }); break
        case "phone": pane.setSource("PhonePane.qml", {}); break
        case "badges": pane.setSource("BadgesPaneView.qml", { model: v.badges }); break
        case "store": pane.setSource("IconStoreView.qml", { model: v.iconStore }); break
        case "fans":
            if (v.fans && content.root.fanPresent) { pane.setSource("FanPane.qml", { store: v.fans }); break }
            pane.setSource("PanePlaceholder.qml", { title: content.root.fanRequirement, secondary: true }); break
        // Panes filled by their own subsystems.
        default: pane.setSource("PanePlaceholder.qml", { title: content.root.paneTitle })
        }
    }
    Component.onCompleted: content.showPane()
    // Views inside a pane (the badge boards and editors) ask for another pane.
    Connections {
        target: pane.item
        ignoreUnknownSignals: true
        function onOpenPane(raw) { content.root.openPane(raw) }
    }
    ColorPanelWindow {}
    Connections {
        target: content.root
        function onPaneChanged() { content.showPane() }
        function onShowReport() { report.active = true }
    }
    // The bug-report sheet, made afresh for each presentation.
    Loader {
        id: report
        active: false
        sourceComponent: Component { ReportSheetView {} }
    }
    Connections {
        target: report.item
        function onDismissed() { report.active = false }
    }
}
