import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// Every fan with its rotor, name, speed slider and speed. In the notch (pane false) with presets,
// per-fan automatic buttons, the enable control and a status line; in the settings pane with a
// mode button per fan and the sensor settings of fans that follow a sensor.
Item {
    id: root
    required property FanStore store
    property bool pane: false
    property color accent: "cyan"

    implicitHeight: column.implicitHeight + (pane ? 0 : 16)
    implicitWidth: 320
    clip: true

    FanPanelModel {
        id: panel
        store: root.store
        pane: root.pane
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        visible: !root.pane
        color: Qt.rgba(1, 1, 1, 0.06)
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: root.pane ? 0 : 8
        spacing: 0

        ColumnLayout {
            visible: panel.showFans
            spacing: 4
            Layout.fillWidth: true

            Repeater {
                model: panel
                delegate: ColumnLayout {
                    id: block
                    required property int fanIndex
                    required property string name
                    required property string valueText
                    required property real sliderValue
                    required property int minimum
                    required property int maximum
                    required property int rotorRpm
                    required property bool dimmed
                    required property bool dragging
                    required property string mode
                    required property string modeName
                    required property bool showDivider
                    required property bool showModePicker
                    required property string sensorName
                    required property real startsAt
                    required property real maximumAt
                    required property string startLabel
                    required property string maximumLabel
                    required property bool running
                    spacing: 4
                    Layout.fillWidth: true

                    Rectangle {
                        visible: block.showDivider
                        height: 1
                        color: Qt.rgba(1, 1, 1, 0.1)
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        Layout.preferredHeight: 22
                        FanRotor {
                            rpm: block.rotorRpm
                            minimum: block.minimum
                            maximum: block.maximum
                            size: 12
                            tint: root.accent
                            Layout.preferredWidth: 12
                            Layout.preferredHeight: 12
                            Accessible.ignored: true
                        }
                        Row {
                            spacing: 2
                            Layout.preferredWidth: panel.nameWidth
                            Text {
                                text: block.name
                                textFormat: Text.PlainText
                                color: Design.text
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                            }
                            Text {
                                visible: block.mode === "sensor"
                                text: "\u223F"
                                color: Design.secondaryText
                                font.pixelSize: 8
                            }
                        }
                        FanSpeedSlider {
                            minimum: block.minimum
                            maximum: block.maximum
                            value: block.sliderValue
                            dimmed: block.dimmed
                            dragging: block.dragging
                            tint: root.accent
                            enabled: !panel.locked
                            accessibleName: block.name
                            Layout.fillWidth: true
                            onBegin: panel.begin(block.fanIndex)
                            onChange: rpm => panel.change(block.fanIndex, rpm)
                            onEnd: (rpm, commit) => panel.end(block.fanIndex, rpm, commit)
                            onAdjust: rpm => panel.adjust(block.fanIndex, rpm)
                        }
                        Text {
                            text: block.valueText
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignRight
                            color: block.running ? Design.text : Design.secondaryText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            Layout.preferredWidth: 39
                        }
                        AbstractButton {
                            id: autoButton
                            visible: !root.pane
                            hoverEnabled: true
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            Accessible.name: panel.t("Tự động")
                            ToolTip.text: panel.t("Tự động")
                            ToolTip.visible: hovered
                            scale: pressed ? 0.97 : 1
                            onClicked: panel.automatic(block.fanIndex)
                            background: Rectangle {
                                radius: 9
                                color: block.mode === "automatic" ? root.accent : "transparent"
                                opacity: block.mode === "automatic" ? (autoButton.hovered ? 1.0 : 0.85) : 1
                                border.width: block.mode === "automatic" ? 0 : 1
                                border.color: Qt.rgba(1, 1, 1, 0.5)
                            }
                            contentItem: Text {
                                text: "A"
                                color: "white"
                                opacity: block.mode === "automatic" || autoButton.hovered ? 1 : 0.72
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                            }
                        }
                        Button {
                            visible: root.pane
                            flat: true
                            text: block.modeName
                            enabled: !panel.locked
                            Accessible.name: panel.t("Chế độ")
                            onClicked: panel.toggleModePicker(block.fanIndex)
                        }
                    }
                    ColumnLayout {
                        visible: root.pane && (block.showModePicker || block.mode === "sensor")
                        spacing: 4
                        enabled: !panel.locked
                        RowLayout {
                            visible: block.showModePicker
                            Repeater {
                                model: [["automatic", "Tự động"], ["fixed", "Cố định"], ["sensor", "Theo cảm biến"]]
                                delegate: Button {
                                    required property var modelData
                                    text: panel.t(modelData[1])
                                    checkable: true
                                    checked: block.mode === modelData[0]
                                    onClicked: panel.select(modelData[0], block.fanIndex)
                                }
                            }
                        }
                        RowLayout {
                            visible: block.mode === "sensor"
                            spacing: 8
                            ComboBox {
                                model: panel.sensorNames
                                currentIndex: panel.sensorNames.indexOf(block.sensorName)
                                Accessible.name: panel.t("Cảm biến")
                                onActivated: index => panel.chooseSensor(block.fanIndex, panel.sensorNames[index])
                            }
                            Label {
                                text: block.startLabel
                                textFormat: Text.PlainText
                            }
                            SpinBox {
                                from: 5
                                to: 94
                                value: Math.trunc(block.startsAt)
                                onValueModified: panel.setStartsAt(block.fanIndex, value)
                            }
                            Label {
                                text: block.maximumLabel
                                textFormat: Text.PlainText
                            }
                            SpinBox {
                                from: 6
                                to: 95
                                value: Math.trunc(block.maximumAt)
                                onValueModified: panel.setMaximumAt(block.fanIndex, value)
                            }
                        }
                    }
                }
            }

            RowLayout {
                visible: !root.pane
                spacing: 5
                Layout.fillWidth: true
                Layout.preferredHeight: 18
                Layout.topMargin: 4
                Item {
                    Layout.fillWidth: true
                }
                Repeater {
                    model: [["automatic", "Tự động"], ["half", "Một nửa"], ["maximum", "Tối đa"]]
                    delegate: Row {
                        id: presetItem
                        required property var modelData
                        required property int index
                        spacing: 5
                        Rectangle {
                            visible: presetItem.index > 0
                            width: 1
                            height: 9
                            anchors.verticalCenter: parent.verticalCenter
                            color: Qt.rgba(1, 1, 1, 0.2)
                        }
                        AbstractButton {
                            id: presetButton
                            height: 18
                            width: presetText.implicitWidth
                            enabled: presetItem.index === 0 || !panel.hot
                            scale: pressed ? 0.97 : 1
                            onClicked: presetItem.index === 0 ? panel.setAllAutomatic() : presetItem.index === 1 ? panel.setAllHalf() : panel.setAllMaximum()
                            contentItem: Text {
                                id: presetText
                                text: panel.t(presetItem.modelData[1])
                                color: panel.preset === presetItem.modelData[0] ? root.accent : Design.secondaryText
                                font.pixelSize: 10
                                font.weight: panel.preset === presetItem.modelData[0] ? Font.DemiBold : Font.Normal
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
            }

            Text {
                visible: panel.overheatLine !== ""
                text: panel.overheatLine
                textFormat: Text.PlainText
                color: "orange"
                font.pixelSize: 11
                Layout.topMargin: 4
            }
        }

        FanEnableControl {
            visible: !root.pane
            control: root.store.control
            compact: true
            footer: false
            Layout.fillWidth: true
        }

        Text {
            visible: panel.statusLine !== ""
            text: panel.statusLine
            textFormat: Text.PlainText
            color: "orange"
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 4
        }
    }
}
