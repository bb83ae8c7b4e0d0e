import QtQuick
import QtQuick.Window
import Quillmaren

// The settings window: created once, hidden when closed. Its panes fill the content slot.
Window {
    id: window
    objectName: "settingsWindow"
    title: "Quillmaren"
    width: Design.settingsWidth
    height: Design.settingsHeight
    minimumWidth: 640
    minimumHeight: 420
    color: Design.windowBackground
    flags: Qt.Window

    // The single content slot.
    default property alias content: slot.data
    signal openPane(string pane)

    Item {
        id: slot
        anchors.fill: parent
    }
}
