import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// The settings page for fans and temperatures: a summary line, the fan rows, the sensors and the
// fan helper's enable control.
ColumnLayout {
    id: root
    required property FanStore store

    spacing: 12

    FanPaneModel {
        id: pane
        store: root.store
    }

    Label {
        text: pane.t("Quạt & nhiệt độ")
        textFormat: Text.PlainText
        font.pixelSize: Design.titleFontSize
        font.bold: true
    }

    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        Label {
            text: "\uD83C\uDF21 " + pane.temperatureText
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: pane.temperatureTone === "red" ? "red" : pane.temperatureTone === "orange" ? "orange" : pane.temperatureTone === "green" ? "green" : Design.text
            ToolTip.text: pane.temperatureTooltip
            ToolTip.visible: tempHover.hovered && pane.temperatureTooltip !== ""
            HoverHandler {
                id: tempHover
            }
        }
        Repeater {
            model: pane.fanSummaries
            delegate: Label {
                required property string modelData
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                Layout.leftMargin: 8
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }

    Frame {
        Layout.fillWidth: true
        padding: 12
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8
            Label {
                text: pane.t("Quạt")
                textFormat: Text.PlainText
                font.bold: true
            }
            NotchFanPanel {
                visible: !pane.noFans
                store: root.store
                pane: true
                Layout.fillWidth: true
            }
            Label {
                visible: pane.noFans
                text: pane.t("Máy này không báo quạt qua SMC; chỉ đọc nhiệt độ vẫn hoạt động.")
                textFormat: Text.PlainText
                color: Design.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    Frame {
        Layout.fillWidth: true
        padding: 12
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 6
            Button {
                flat: true
                text: pane.sensorsHeader + (pane.sensorsOpen ? "  \u25BE" : "  \u25B8")
                onClicked: pane.sensorsOpen = !pane.sensorsOpen
            }
            Label {
                visible: pane.sensorsOpen && pane.noSensors
                text: pane.t("Không đọc được cảm biến nhiệt độ.")
                textFormat: Text.PlainText
                color: Design.secondaryText
            }
            Repeater {
                model: pane.sensorsOpen ? pane.sensorRows : []
                delegate: RowLayout {
                    id: sensorRow
                    required property var modelData
                    Layout.fillWidth: true
                    Label {
                        text: sensorRow.modelData.name
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Label {
                        text: sensorRow.modelData.value
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    FanEnableControl {
        control: root.store.control
        compact: true
        footer: true
        Layout.fillWidth: true
    }
}
