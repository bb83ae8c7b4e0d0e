pragma Singleton
import QtQuick
import Quillmaren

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
    readonly property int onboardingWidth: 740
    readonly property int onboardingHeight: 640

    // The settings and wizard windows follow the desktop's light or dark preference.
    readonly property bool dark: ColorScheme.dark
    readonly property color paneBackground: dark ? "#1E1E20" : "#F4F4F6"
    readonly property color sidebarBackground: dark ? "#2A2A2D" : "#E8E8EC"
    readonly property color paneText: dark ? "#F2F2F5" : "#1C1C1E"
    readonly property color paneSecondary: dark ? "#9A9AA2" : "#6C6C72"
    readonly property color cardFill: dark ? "#33FFFFFF" : "#14000000"
    readonly property color fieldBackground: dark ? "#2C2C2F" : "#FFFFFF"
    readonly property color divider: dark ? "#3A3A3E" : "#D0D0D5"
    readonly property color accent: "#0A84FF"
    readonly property color green: "#34C759"
    readonly property color red: "#FF3B30"
    readonly property color orange: "#FF9F0A"
    readonly property color grey: "#8E8E93"
    readonly property int sidebarWidth: 180
    readonly property int paneInset: 24
    readonly property int paneMaxWidth: 640
    readonly property int cardRadius: 12
    readonly property int listRow: 44
    readonly property int headlineSize: 15
    readonly property int title2Size: 20

    // The island: always dark, with the system colours' dark variants.
    readonly property color islandRed: "#FF453A"
    readonly property color islandOrange: "#FF9F0A"
    readonly property color islandGreen: "#30D158"
    readonly property color islandBlue: "#0A84FF"
    readonly property color islandGrey: "#8E8E93"
    readonly property color islandIndigo: "#5E5CE6"
    readonly property int wingInset: 14
    readonly property int wingSpacing: 10
    readonly property int chipInnerSpacing: 4
    readonly property int chipValueSize: 11
    readonly property int wingMinimum: 20
    readonly property int panelSide: 16
    readonly property int panelBottom: 12
    readonly property int panelRowSpacing: 8
    readonly property int islandCardRadius: 14
    readonly property int cardPadding: 10
    readonly property int toastRowInset: 16
    readonly property int toastBodyInset: 18
    readonly property int toastCardWidth: 380
    readonly property int toastCardRadius: 18
    readonly property int toastCardGap: 6
    readonly property int closeButtonSize: 22
    // The island's tooltips: dark like the island, whatever the desktop's colours.
    readonly property color tipBackground: "#1C1C1E"
    readonly property color tipBorder: Qt.rgba(1, 1, 1, 0.18)
    readonly property color tipText: Qt.rgba(1, 1, 1, 0.92)
    readonly property int choiceHeight: 24
    readonly property int askChoiceHeight: 26
    readonly property int levelWing: 120
    readonly property int levelBar: 110
    readonly property int levelValue: 26
    readonly property int quickBarButton: 22
    readonly property int meterSize: 20
    readonly property string monoFont: "monospace"

    // Each element of a list (as `d`) with the things its delegate needs from outside: delegates
    // see only their own data.
    function rowsOf(list, extra) {
        const out = []
        for (let i = 0; i < list.length; ++i) out.push(Object.assign({ d: list[i], index: i }, extra))
        return out
    }

    function tint(name) {
        switch (name) {
        case "green": return green
        case "red": return red
        case "orange": return orange
        default: return grey
        }
    }
}
