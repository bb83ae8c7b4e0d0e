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

    // The island's system colours (dark variants).
    readonly property color red: "#FF453A"
    readonly property color orange: "#FF9F0A"
    readonly property color green: "#30D158"
    readonly property color blue: "#0A84FF"
    readonly property color cyan: "#64D2FF"
    readonly property color grey: "#8E8E93"
    readonly property color indigo: "#5E5CE6"

    // Island layout.
    readonly property int wingInset: 14
    readonly property int wingSpacing: 10
    readonly property int chipInnerSpacing: 4
    readonly property int chipValueSize: 11
    readonly property int wingMinimum: 20
    readonly property int panelSide: 16
    readonly property int panelBottom: 12
    readonly property int panelRowSpacing: 8
    readonly property int cardRadius: 14
    readonly property int cardPadding: 10
    readonly property int toastRowInset: 16
    readonly property int toastBodyInset: 18
    readonly property int toastCardWidth: 380
    readonly property int toastCardRadius: 18
    readonly property int toastCardGap: 6
    readonly property int closeButtonSize: 22
    readonly property int choiceHeight: 24
    readonly property int askChoiceHeight: 26
    readonly property int levelWing: 120
    readonly property int levelBar: 110
    readonly property int levelValue: 26
    readonly property int quickBarButton: 22
    readonly property int meterSize: 20
    readonly property string monoFont: "monospace"
}
