import QtQuick
import Quillmaren

// The current toast inside the island: compact wings, or two rows (island and banner styles).
Item {
    id: t
    required property var toast

    required property NotchView view
    property size notch: Qt.size(200, 32)
    property bool noCamera: true
    readonly property bool compact: toast.layout === "compact"
    // The wings stand apart by the camera housing's width; an island has none to leave room for.
    readonly property real gap: noCamera ? 0 : notch.width

    implicitWidth: compact ? 2 * Design.wingInset + 2 * toast.wingWidth + gap : toast.width
    implicitHeight: compact ? notch.height : notch.height + body.implicitHeight + (toast.banner ? 12 : 10) + 2

    MouseArea { anchors.fill: parent; onClicked: t.view.openToast() }
    HoverHandler { id: toastHover }
    LazyTip { target: t; hovered: toastHover.hovered && t.compact; text: t.toast.tooltip }

    // Compact: icon on the left, one text on the right.
    Item {
        visible: t.compact
        anchors.fill: parent
        ToastIcon {
            toast: t.toast
            size: 18
            x: Design.wingInset
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            // Without a gap the text takes what the icon leaves of both wings.
            width: t.noCamera ? t.width - 2 * Design.wingInset - 18 - Design.spacing : t.toast.wingWidth
            x: t.width - Design.wingInset - width
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            text: t.toast.rightText
            textFormat: Text.PlainText
            color: t.toast.rightTinted ? t.toast.tint : "white"
            font.pixelSize: 12
            font.bold: true
        }
    }

    // Two rows.
    Item {
        id: top
        visible: !t.compact
        width: parent.width
        height: t.notch.height
        Item {
            x: Design.toastRowInset
            width: 40
            height: parent.height
            ToastIcon {
                visible: t.toast.art !== "device"
                toast: t.toast
                size: 20
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Symbol {
            visible: t.toast.hasIcon
            name: t.toast.symbol
            color: t.toast.tint
            size: 14
            x: parent.width - Design.toastRowInset - width
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Row {
        id: body
        visible: !t.compact
        x: Design.toastBodyInset
        y: t.notch.height + 2
        width: t.width - 2 * Design.toastBodyInset
        spacing: 10
        Rectangle {
            visible: t.toast.banner
            width: 4
            height: 34
            radius: 2
            color: t.toast.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        ToastIcon {
            visible: t.toast.art === "device"
            toast: t.toast
            size: 54
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            spacing: 1
            anchors.verticalCenter: parent.verticalCenter
            width: body.width - buttons.width - 16 - (t.toast.banner ? 14 : 0) - (t.toast.art === "device" ? 64 : 0)
            Text {
                // A long title (German, a version number) takes a second line rather than an ellipsis.
                objectName: "toastTitle"
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: t.toast.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: t.toast.banner ? 15 : 13
                font.weight: Font.DemiBold
            }
            Text {
                visible: t.toast.subtitle.length > 0
                width: parent.width
                elide: t.toast.elideMiddle ? Text.ElideMiddle : Text.ElideRight
                text: t.toast.subtitle
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: t.toast.banner ? 12 : 11
            }
        }
        ToastButtons {
            id: buttons
            toast: t.toast
            view: t.view
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
