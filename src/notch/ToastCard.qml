import QtQuick
import Quillmaren

// The floating card toast below the island.
Item {
    id: c
    required property var toast
    required property NotchView view
    property color gradientStart: Design.islandIndigo
    property color gradientEnd: "black"
    property bool useGradient: false
    implicitWidth: Design.toastCardWidth
    implicitHeight: row.implicitHeight + 24
    // The surface (black at 92 %, or the diagonal gradient from the top-left corner to the bottom
    // right) with its drop shadow: black at 40 %, radius 12, 6 lower.
    NotchOutline {
        objectName: "toastCardSurface"
        x: -margin
        width: c.width + 2 * margin
        height: c.height + margin
        margin: 12
        island: true
        islandRadius: Design.toastCardRadius
        surface: c.useGradient ? "gradient" : "black"
        surfaceOpacity: c.useGradient ? 1 : 0.92
        gradientStart: c.gradientStart
        gradientEnd: c.gradientEnd
        shadowOpacity: 0.4
        shadowRadius: 12
        shadowOffset: 6
    }
    Rectangle {
        anchors.fill: parent
        radius: Design.toastCardRadius
        color: "transparent"
        border.color: Qt.rgba(c.toast.tint.r, c.toast.tint.g, c.toast.tint.b, 0.5)
        border.width: 1
    }
    MouseArea { anchors.fill: parent; onClicked: c.view.openToast() }
    Row {
        id: row
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 12
        ToastIcon { toast: c.toast; size: 26; anchors.verticalCenter: parent.verticalCenter }
        Column {
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 26 - buttons.width - 36 - (c.toast.hasIcon ? 27 : 0)
            Text {
                width: parent.width
                elide: Text.ElideRight
                text: c.toast.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                visible: c.toast.subtitle.length > 0
                width: parent.width
                elide: c.toast.elideMiddle ? Text.ElideMiddle : Text.ElideRight
                text: c.toast.subtitle
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: 11
            }
        }
        Symbol {
            visible: c.toast.hasIcon
            name: c.toast.symbol
            color: c.toast.tint
            size: 15
            anchors.verticalCenter: parent.verticalCenter
        }
        ToastButtons { id: buttons; toast: c.toast; view: c.view; anchors.verticalCenter: parent.verticalCenter }
    }
}
