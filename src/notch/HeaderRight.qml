import QtQuick
import QtQuick.Controls
import Quillmaren

// Right of the camera in the open island: the hottest temperature (or the machine's thermal state
// as a word) and the fans button, which opens the fan panel under the header.
Row {
    id: r
    required property IslandSystem system
    readonly property var temperature: system.temperature
    readonly property bool hasTemperature: r.temperature !== undefined && r.temperature !== null
    readonly property var fans: system.fansButton
    readonly property bool hasFans: r.fans !== undefined && r.fans !== null
    spacing: 0

    Row {
        id: thermometer
        objectName: "headerTemperature"
        visible: r.hasTemperature
        spacing: 4
        anchors.verticalCenter: parent.verticalCenter
        Item {
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            Symbol {
                anchors.centerIn: parent
                name: r.hasTemperature ? r.temperature.symbol : ""
                color: r.hasTemperature ? r.temperature.color : "white"
                size: 12
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: r.hasTemperature ? r.temperature.text : ""
            textFormat: Text.PlainText
            color: r.hasTemperature ? r.temperature.color : "white"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        HoverHandler { id: temperatureHover }
        IslandTip {
            hovered: temperatureHover.hovered
            alignRight: true
            text: r.hasTemperature ? r.temperature.tooltip : ""
        }
    }

    Item {
        visible: r.hasFans
        width: 10
        height: 1
    }

    AbstractButton {
        id: fansButton
        objectName: "fansButton"
        visible: r.hasFans
        anchors.verticalCenter: parent.verticalCenter
        padding: 0
        hoverEnabled: true
        Accessible.name: r.hasFans ? r.fans.accessibility : ""
        IslandTip {
            hovered: fansButton.hovered
            alignRight: true
            text: r.hasFans ? r.fans.tooltip : ""
        }
        onClicked: r.system.toggleFans()
        contentItem: Row {
            spacing: 4
            Item {
                width: 14
                height: 14
                clip: true
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
                FanRotor {
                    anchors.centerIn: parent
                    rpm: r.hasFans ? r.fans.rotorRpm : 0
                    minimum: r.hasFans ? r.fans.rotorMinimum : 0
                    maximum: r.hasFans ? r.fans.rotorMaximum : 0
                    size: 12
                    tint: r.hasFans ? r.fans.tint : "white"
                }
            }
            Text {
                visible: r.hasFans && r.fans.speedShown
                anchors.verticalCenter: parent.verticalCenter
                text: r.hasFans ? r.fans.speedText : ""
                textFormat: Text.PlainText
                color: r.hasFans && !r.fans.speedSecondary ? r.fans.tint : Design.secondaryText
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
        background: Item {}
    }
}
