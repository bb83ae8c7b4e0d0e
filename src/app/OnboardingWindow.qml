import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillmaren

// The first-run window. The wizard fills it and reports how it was left.
ApplicationWindow {
    id: window
    objectName: "onboardingWindow"
    title: Tr.L("Hướng dẫn") + " – Quillmaren"
    width: Design.onboardingWidth
    height: Design.onboardingHeight
    color: Design.paneBackground
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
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

    // The wizard's view-model; without it the window stays empty.
    property OnboardingView guide: null
    // "close", "phone" or "notch".
    signal finished(string exit)
    onVisibleChanged: if (visible && guide) guide.shown()
    Connections {
        target: window.guide
        function onFinished(exit) { window.finished(exit) }
    }

    Loader {
        id: content
        anchors.fill: parent
        focus: true
    }
    function build() {
        window.title = Tr.L("Hướng dẫn") + " – Quillmaren"
        if (window.guide) content.setSource("OnboardingContent.qml", { guide: window.guide })
    }
    Component.onCompleted: window.build()
    // Another language: every text is looked up again, from the first page.
    LocalizedRoot {
        onLangChanged: {
            if (window.guide) window.guide.page = 0
            window.build()
        }
    }
}
