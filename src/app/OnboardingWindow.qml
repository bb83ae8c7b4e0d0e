import QtQuick
import QtQuick.Window
import Quillmaren

// The first-run window. The wizard fills the content slot and reports how it was left.
Window {
    id: window
    objectName: "onboardingWindow"
    title: "Quillmaren"
    width: Design.onboardingWidth
    height: Design.onboardingHeight
    color: Design.windowBackground
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    // The single content slot.
    default property alias content: slot.data
    // "close", "phone" or "notch".
    signal finished(string exit)

    Item {
        id: slot
        anchors.fill: parent
    }
}
