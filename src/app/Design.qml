pragma Singleton
import QtQuick

// Design constants shared by every view.
QtObject {
    readonly property color notchBlack: "#000000"
    readonly property color text: "#FFFFFF"
    readonly property color secondaryText: "#A0A0A8"
    readonly property color windowBackground: "#1C1C1E"
    readonly property int padding: 12
    readonly property int spacing: 8
    readonly property int smallSpacing: 4
    readonly property int cornerRadius: 10
    readonly property int cardSpacing: 6
    readonly property int fontSize: 13
    readonly property int smallFontSize: 11
    readonly property int titleFontSize: 17
    readonly property int iconButtonSize: 20
    readonly property int shadowRoom: 24
    readonly property int settingsWidth: 860
    readonly property int settingsHeight: 620
    readonly property int onboardingWidth: 560
    readonly property int onboardingHeight: 520
}
