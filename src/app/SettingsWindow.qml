import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmaren

// The settings window: created once, hidden when closed.
ApplicationWindow {
    id: window
    objectName: "settingsWindow"
    title: Tr.L("Bảng điều khiển") + " – Quillmaren"
    width: Design.settingsWidth
    height: Design.settingsHeight
    minimumWidth: 760
    minimumHeight: 560
    color: Design.paneBackground
    flags: Qt.Window
    palette.window: Design.paneBackground
    palette.windowText: Design.paneText
    palette.base: Design.fieldBackground
    palette.text: Design.paneText
    palette.placeholderText: Design.paneSecondary
    palette.button: Design.dark ? "#3A3A3D" : "#FFFFFF"
    palette.buttonText: Design.paneText
    palette.highlight: Design.accent
    palette.highlightedText: "#FFFFFF"
    palette.mid: Design.divider
    palette.dark: Design.divider

    // The view-models; without them the window stays empty.
    property SettingsViews views: null
    signal openPane(string pane)
    onOpenPane: pane => { if (views) views.root.openPane(pane) }
    onVisibleChanged: if (visible && views) views.root.shown()
    // Holds the keyboard, so that the sidebar has it when the window opens.
    Loader {
        id: content
        anchors.fill: parent
        focus: true
    }
    function build() {
        window.title = Tr.L("Bảng điều khiển") + " – Quillmaren"
        if (window.views) content.setSource("SettingsContent.qml", { views: window.views })
    }
    Component.onCompleted: window.build()
    // Another language: every text is looked up again, and the window starts at the overview.
    LocalizedRoot {
        onLangChanged: {
            if (window.views) window.views.root.pane = "overview"
            window.build()
        }
    }
}
