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

    RowLayout {
        spacing: 12
        Layout.fillWidth: true
        Row {
            id: hottest
            readonly property color tone: pane.temperatureTone === "red" ? Design.redText : pane.temperatureTone === "orange" ? Design.orangeText : pane.temperatureTone === "green" ? Design.greenText : Design.paneText
            spacing: 4
            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "thermometer.medium"; size: 14; color: hottest.tone }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: pane.temperatureText
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: hottest.tone
            }
            HoverHandler { id: tempHover }
            PaneTip { shown: tempHover.hovered; text: pane.temperatureTooltip }
        }
        Repeater {
            model: pane.fanSummaries
            delegate: Row {
                id: fanSummary
                required property string modelData
                spacing: 4
                Layout.leftMargin: 8
                SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "fanblades.fill"; size: 14; color: Design.paneText }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: fanSummary.modelData
                    textFormat: Text.PlainText
                    color: Design.paneText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }

    Frame {
        Layout.fillWidth: true
        padding: 12
        background: Rectangle { radius: Design.cardRadius; color: Design.cardFill }
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8
            Label {
                text: pane.t("Quạt")
                textFormat: Text.PlainText
                color: Design.paneText
                font.pixelSize: Design.headlineSize
                font.bold: true
            }
            NotchFanPanel {
                visible: !pane.noFans
                store: root.store
                pane: true
                accent: pane.accent
                Layout.fillWidth: true
            }
            Label {
                visible: pane.noFans
                text: pane.t("Máy này không báo quạt qua SMC; chỉ đọc nhiệt độ vẫn hoạt động.")
                textFormat: Text.PlainText
                color: Design.paneSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }

    Frame {
        Layout.fillWidth: true
        padding: 12
        background: Rectangle { radius: Design.cardRadius; color: Design.cardFill }
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 6
            PaneButton {
                flat: true
                symbol: pane.sensorsOpen ? "chevron.down" : "chevron.right"
                text: pane.sensorsHeader
                font.bold: true
                onClicked: pane.sensorsOpen = !pane.sensorsOpen
            }
            Label {
                visible: pane.sensorsOpen && pane.noSensors
                text: pane.t("Không đọc được cảm biến nhiệt độ.")
                textFormat: Text.PlainText
                color: Design.paneSecondary
            }
            Repeater {
                model: pane.sensorsOpen ? pane.sensorRows : []
                delegate: RowLayout {
                    id: sensorRow
                    required property var modelData
                    Layout.fillWidth: true
                    HoverHandler { id: sensorHover }
                    PaneTip { shown: sensorHover.hovered; text: sensorRow.modelData.details }
                    Label {
                        text: sensorRow.modelData.name
                        textFormat: Text.PlainText
                        color: Design.paneText
                        font.pixelSize: 11
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Label {
                        text: sensorRow.modelData.value
                        textFormat: Text.PlainText
                        color: Design.paneText
                        font.pixelSize: 11
                        font.family: Design.monoFont
                    }
                }
            }
        }
    }

    FanEnableControl {
        control: root.store.control
        compact: true
        footer: true
        paneColours: true
        Layout.fillWidth: true
    }
}
