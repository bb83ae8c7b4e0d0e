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

    component PresetButton: AbstractButton {
        id: preset
        property string key
        property string title
        property bool selected: false
        property color accent: "cyan"
        Layout.preferredHeight: 18
        scale: pressed ? 0.97 : 1
        contentItem: Text {
            text: preset.title
            textFormat: Text.PlainText
            color: preset.selected ? preset.accent : Design.secondaryText
            font.pixelSize: 10
            font.weight: preset.selected ? Font.DemiBold : Font.Normal
            verticalAlignment: Text.AlignVCenter
        }
    }
    component PresetSeparator: Rectangle {
        Layout.preferredWidth: 1
        Layout.preferredHeight: 9
        color: Qt.rgba(1, 1, 1, 0.2)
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
                delegate: FanRow {
                    Layout.fillWidth: true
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
                PresetButton {
                    key: "automatic"
                    title: panel.t("Tự động")
                    selected: panel.preset === key
                    accent: root.accent
                    onClicked: panel.setAllAutomatic()
                }
                PresetSeparator {}
                PresetButton {
                    key: "half"
                    title: panel.t("Một nửa")
                    selected: panel.preset === key
                    accent: root.accent
                    enabled: !panel.hot
                    onClicked: panel.setAllHalf()
                }
                PresetSeparator {}
                PresetButton {
                    key: "maximum"
                    title: panel.t("Tối đa")
                    selected: panel.preset === key
                    accent: root.accent
                    enabled: !panel.hot
                    onClicked: panel.setAllMaximum()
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
            // Only what it shows: with every part hidden it takes no room.
            Layout.preferredHeight: implicitHeight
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

    // Last, so it goes after the rows that read it when the panel is torn down.
    FanPanelModel {
        id: panel
        store: root.store
        pane: root.pane
        accent: root.accent
    }
}
