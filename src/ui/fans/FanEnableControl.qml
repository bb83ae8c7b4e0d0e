import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// Switches the fan helper on only after the user has read the warning and confirmed it.
// Footer form (settings pane): a status row with the main button. Small form (notch): buttons only.
ColumnLayout {
    id: root
    property FanControl control
    property bool compact: true
    property bool footer: false
    // In the settings pane, which follows the desktop's scheme, rather than on the dark island.
    property bool paneColours: false
    readonly property color quietInk: paneColours ? Design.paneSecondary : Design.secondaryText
    readonly property color warnInk: paneColours ? Design.orangeText : "orange"

    spacing: compact ? 4 : 6

    // The style's button draws its text edge to edge under some styles: room round the text in
    // both forms, on the island and in the pane.
    component PaddedButton: Button {
        leftPadding: 12
        rightPadding: 12
        topPadding: 4
        bottomPadding: 4
    }

    FanEnableModel {
        id: model
        control: root.control
        footer: root.footer
    }

    RowLayout {
        visible: root.footer
        spacing: 8
        Layout.fillWidth: true
        Rectangle {
            width: 6
            height: 6
            radius: 3
            color: model.dotGreen ? "#34C759" : "#8E8E93"
        }
        Label {
            text: model.stateText
            textFormat: Text.PlainText
            color: root.quietInk
            font.pixelSize: root.compact ? 11 : Design.fontSize
        }
        Label {
            visible: model.status !== ""
            text: model.status
            textFormat: Text.PlainText
            color: root.quietInk
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            ToolTip.text: model.status
            ToolTip.visible: statusHover.hovered && model.status !== ""
            HoverHandler {
                id: statusHover
            }
        }
        Item {
            Layout.fillWidth: true
        }
        PaddedButton {
            visible: model.buttonText !== ""
            text: model.buttonText
            onClicked: model.pressMain()
        }
    }

    Label {
        visible: model.showApprovalHint
        text: model.t("Hãy cho phép trợ lý trong Mục đăng nhập của Cài đặt hệ thống.")
        textFormat: Text.PlainText
        color: root.warnInk
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    PaddedButton {
        visible: model.showApprovalHint
        text: model.t("Mở Cài đặt hệ thống")
        onClicked: model.openSystemSettings()
    }
    PaddedButton {
        visible: model.showRegisterButton
        text: model.t("Bật trợ lý quạt")
        onClicked: model.registerHelper()
    }
    Label {
        visible: model.showCommand
        text: model.t("Chạy lệnh này với quyền quản trị:")
        textFormat: Text.PlainText
        color: root.quietInk
    }
    TextField {
        visible: model.showCommand
        text: model.installCommand
        readOnly: true
        selectByMouse: true
        Layout.fillWidth: true
    }

    Label {
        visible: model.showWarning
        text: model.t("Điều khiển quạt có thể làm hỏng phần cứng nếu dùng sai.")
        textFormat: Text.PlainText
        color: root.warnInk
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Label {
        visible: model.showConfirm
        text: model.t("Trợ lý luôn giới hạn tốc độ theo mức tối thiểu và tối đa máy báo, và tự về tự động khi mất kết nối hoặc máy quá nóng.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    RowLayout {
        visible: model.showConfirm
        PaddedButton {
            text: model.t("Huỷ")
            onClicked: model.cancel()
        }
        PaddedButton {
            text: model.t("Tôi hiểu, bật")
            highlighted: true
            onClicked: model.confirm()
        }
    }
    PaddedButton {
        visible: model.showEnableButton
        text: model.t("Bật trợ lý quạt")
        onClicked: model.pressEnable()
    }
}
