import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// One fan of the fan panel: rotor, name, slider, speed and the automatic or mode button; in the
// settings pane also the mode picker and the sensor settings. Everything comes from its model row.
ColumnLayout {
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
    required property FanPanelModel panel
    required property color accent
    required property bool pane
    required property bool reducedMotion
    spacing: 4
    Layout.fillWidth: true
    // The island is always dark; the settings pane follows the desktop's scheme.
    readonly property color ink: block.pane ? Design.paneText : Design.text
    readonly property color quietInk: block.pane ? Design.paneSecondary : Design.secondaryText

    Rectangle {
        visible: block.showDivider
        height: 1
        color: block.pane ? Design.divider : Qt.rgba(1, 1, 1, 0.1)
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
            tint: block.accent
            reducedMotion: block.reducedMotion
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            Accessible.ignored: true
        }
        Row {
            spacing: 2
            Layout.preferredWidth: block.panel.nameWidth
            Text {
                text: block.name
                textFormat: Text.PlainText
                color: block.ink
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Item {
                visible: block.mode === "sensor"
                width: 8
                height: 8
                anchors.verticalCenter: parent.verticalCenter
                Symbol { anchors.centerIn: parent; name: "waveform.path"; size: 8; color: block.quietInk }
                HoverHandler { id: sensorHover }
                ToolTip.visible: sensorHover.hovered
                ToolTip.text: block.panel.t("Theo cảm biến")
            }
        }
        FanSpeedSlider {
            minimum: block.minimum
            maximum: block.maximum
            value: block.sliderValue
            dimmed: block.dimmed
            dragging: block.dragging
            tint: block.accent
            ink: block.ink
            enabled: !block.panel.locked
            accessibleName: block.panel.t("Quạt {0}").replace("{0}", block.name)
            Layout.fillWidth: true
            onBegin: block.panel.begin(block.fanIndex)
            onChange: rpm => block.panel.change(block.fanIndex, rpm)
            onEnd: (rpm, commit) => block.panel.end(block.fanIndex, rpm, commit)
            onAdjust: rpm => block.panel.adjust(block.fanIndex, rpm)
        }
        Text {
            id: speedText
            text: block.valueText
            // A new speed comes in over 0.18 s (at once with reduced motion); the first one is there
            // from the start.
            property bool shown: false
            Component.onCompleted: shown = true
            onTextChanged: if (shown && !block.reducedMotion) speedChange.restart()
            NumberAnimation { id: speedChange; target: speedText; property: "opacity"; from: 0.3; to: 1; duration: 180; easing.type: Easing.OutCubic }
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            color: block.running ? block.ink : block.quietInk
            font.pixelSize: 11
            font.weight: Font.DemiBold
            Layout.preferredWidth: 39
        }
        AbstractButton {
            id: autoButton
            visible: !block.pane
            hoverEnabled: true
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            Accessible.name: block.panel.t("Tự động")
            ToolTip.text: block.panel.t("Tự động")
            ToolTip.visible: hovered
            scale: pressed ? 0.97 : 1
            onClicked: block.panel.automatic(block.fanIndex)
            background: Rectangle {
                radius: 9
                color: block.mode === "automatic" ? block.accent : "transparent"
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
        PaneButton {
            visible: block.pane
            flat: true
            text: block.modeName
            enabled: !block.panel.locked
            Accessible.name: block.panel.t("Chế độ")
            onClicked: block.panel.toggleModePicker(block.fanIndex)
        }
    }
    ColumnLayout {
        visible: block.pane && (block.showModePicker || block.mode === "sensor")
        spacing: 4
        enabled: !block.panel.locked
        RowLayout {
            visible: block.showModePicker
            PaneButton {
                text: block.panel.t("Tự động")
                checkable: true
                checked: block.mode === "automatic"
                onClicked: block.panel.select("automatic", block.fanIndex)
            }
            PaneButton {
                text: block.panel.t("Cố định")
                checkable: true
                checked: block.mode === "fixed"
                onClicked: block.panel.select("fixed", block.fanIndex)
            }
            PaneButton {
                text: block.panel.t("Theo cảm biến")
                checkable: true
                checked: block.mode === "sensor"
                onClicked: block.panel.select("sensor", block.fanIndex)
            }
        }
        RowLayout {
            visible: block.mode === "sensor"
            spacing: 8
            ComboBox {
                model: block.panel.sensorNames
                currentIndex: block.panel.sensorIndex(block.sensorName)
                Accessible.name: block.panel.t("Cảm biến")
                onActivated: index => block.panel.chooseSensor(block.fanIndex, block.panel.sensorNames[index])
            }
            Label {
                text: block.startLabel
                textFormat: Text.PlainText
            }
            SpinBox {
                from: 5
                to: 94
                value: Math.trunc(block.startsAt)
                onValueModified: block.panel.setStartsAt(block.fanIndex, value)
            }
            Label {
                text: block.maximumLabel
                textFormat: Text.PlainText
            }
            SpinBox {
                from: 6
                to: 95
                value: Math.trunc(block.maximumAt)
                onValueModified: block.panel.setMaximumAt(block.fanIndex, value)
            }
        }
    }
}
