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
    readonly property color paneSecondary: dark ? "#ABABB2" : "#56565B"
    readonly property color cardFill: dark ? "#1FFFFFFF" : "#14000000"
    readonly property color fieldBackground: dark ? "#2C2C2F" : "#FFFFFF"
    readonly property color divider: dark ? "#3A3A3E" : "#D0D0D5"
    // Deep enough that white text on it reads (4.5:1) in both schemes.
    readonly property color accent: dark ? "#0A6CD6" : "#0062CC"
    // Text and marks in the accent or red on the pane's own background, dark enough (light scheme)
    // or light enough (dark scheme) to read.
    readonly property color accentText: dark ? "#4DA3FF" : "#0062CC"
    readonly property color redText: dark ? "#FFA39E" : "#A8231B"
    readonly property color orangeText: dark ? "#FFB340" : "#7A4500"
    readonly property color greenText: dark ? "#4CD97B" : "#13612A"
    readonly property color green: "#34C759"
    readonly property color red: "#FF3B30"
    readonly property color orange: "#FF9F0A"
    readonly property color grey: "#8E8E93"
    // The windows' own controls (switch, button, tooltip).
    readonly property color controlFill: dark ? "#48484C" : "#FFFFFF"
    readonly property color controlHover: dark ? "#1FFFFFFF" : "#0F000000"
    readonly property color controlPressed: dark ? "#5A5A5F" : "#E6E6EA"
    readonly property color controlSelected: dark ? "#636368" : "#DCDCE2"
    readonly property color controlBorder: dark ? "#5C5C61" : "#C4C4CA"
    readonly property color switchOff: dark ? "#3E3E42" : "#E2E2E7"
    // Opaque and apart from the control (drawn outside it), so that it shows on an accent fill.
    readonly property color focusRing: dark ? "#6CB4FF" : "#00479E"
    readonly property color tipBackground: dark ? "#3A3A3D" : "#FBFBFD"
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
    readonly property color islandTipBackground: "#1C1C1E"
    readonly property color islandTipBorder: Qt.rgba(1, 1, 1, 0.18)
    readonly property color islandTipText: Qt.rgba(1, 1, 1, 0.92)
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

    // A text shown as written in a menu or button of the controls library, which reads "&" as a
    // mnemonic mark.
    function menuText(text) {
        return String(text).replace(/&/g, "&&")
    }

    // The text variant of a tint, readable on the pane's background.
    function textTint(name) {
        switch (name) {
        case "green": return greenText
        case "red": return redText
        case "orange": return orangeText
        default: return paneSecondary
        }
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
