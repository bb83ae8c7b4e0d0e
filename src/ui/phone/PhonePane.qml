import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quillmaren

// The settings pane for the phone. Every rule lives in PhonePaneModel.
Item {
    id: pane
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 2 * Design.padding

    property alias model: paneModel
    PhonePaneModel { id: paneModel }

    Loader {
        id: report
        active: paneModel.showReport
        sourceComponent: Component { ReportSheetView {} }
    }
    Connections {
        target: report.item
        function onDismissed() { paneModel.showReport = false }
    }

    // On screen only while its window shows: a closed settings window stays alive for a while, and
    // the phone list must not be polled nor the code view kept open meanwhile.
    readonly property bool onScreen: visible && Window.visibility !== Window.Hidden
    onOnScreenChanged: paneModel.setShown(onScreen)
    Component.onCompleted: paneModel.setShown(onScreen)
    Component.onDestruction: paneModel.setShown(false)

    component Qr: Rectangle {
        property string source
        visible: source !== ""
        width: 240 + 28
        height: 240 + 28
        radius: 14
        color: "white"
        Image {
            anchors.centerIn: parent
            width: 240
            height: 240
            smooth: false
            source: parent.source
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Design.padding
        spacing: Design.spacing

        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Design.paneSecondary
            textFormat: Text.PlainText
            text: paneModel.text("intro")
        }

        RowLayout {
            visible: paneModel.block === "code"
            spacing: 16
            Qr { source: paneModel.qrSource }
            ColumnLayout {
                spacing: 8
                Label { textFormat: Text.PlainText; color: Design.paneText; text: paneModel.text("scan"); wrapMode: Text.WordWrap; Layout.maximumWidth: 240 }
                Label { textFormat: Text.PlainText; color: Design.paneSecondary; text: paneModel.text("private") }
                RowLayout {
                    PaneButton { text: paneModel.text("copy"); onClicked: paneModel.copyCode() }
                    PaneButton { text: paneModel.text("hide"); onClicked: paneModel.hideCode() }
                }
            }
        }

        PaneButton {
            visible: paneModel.block === "more"
            text: paneModel.text("more")
            onClicked: paneModel.showMore()
        }

        ColumnLayout {
            visible: paneModel.block === "steps"
            spacing: 6
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            Repeater {
                model: [paneModel.text("step1"), paneModel.text("step2"), paneModel.text("step3")]
                Label {
                    required property string modelData
                    textFormat: Text.PlainText
                    color: Design.paneText
                    text: modelData
                }
            }
            ColumnLayout {
                visible: paneModel.paired
                Layout.fillWidth: true
                spacing: 10
                Qr { Layout.alignment: Qt.AlignHCenter; source: paneModel.qrSource }
                Label { Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText; color: Design.paneSecondary; text: paneModel.text("private") }
                PaneButton { Layout.alignment: Qt.AlignHCenter; text: paneModel.text("copy"); onClicked: paneModel.copyCode() }
            }
            PaneButton {
                visible: !paneModel.paired
                enabled: !paneModel.busy
                text: paneModel.pairTitle
                onClicked: paneModel.pair()
            }
        }

        RowLayout {
            visible: paneModel.problem !== ""
            Layout.fillWidth: true
            spacing: 6
            SymbolIcon { Layout.alignment: Qt.AlignTop; name: "exclamationmark.triangle.fill"; size: 14; color: Design.orange }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: Design.orange
                textFormat: Text.PlainText
                text: paneModel.problem
            }
        }
        Label {
            visible: paneModel.hostedNote !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Design.paneSecondary
            textFormat: Text.PlainText
            text: paneModel.hostedNote
        }
        PaneButton { text: paneModel.text("report"); onClicked: paneModel.report() }

        Label { textFormat: Text.PlainText; color: Design.paneSecondary; text: paneModel.text("hostedTitle") }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            Label { textFormat: Text.PlainText; color: Design.paneText; text: paneModel.text("identity") }
            TextField { id: identityField; Layout.fillWidth: true; text: paneModel.hosted[0] }
            Label { textFormat: Text.PlainText; color: Design.paneText; text: paneModel.text("token") }
            TextField { id: tokenField; Layout.fillWidth: true; text: paneModel.hosted[1] }
            Label { textFormat: Text.PlainText; color: Design.paneText; text: paneModel.text("database") }
            TextField { id: databaseField; Layout.fillWidth: true; text: paneModel.hosted[2] }
            Label { textFormat: Text.PlainText; color: Design.paneText; text: paneModel.text("apiKey") }
            TextField { id: keyField; Layout.fillWidth: true; text: paneModel.hosted[3] }
        }
        PaneButton {
            text: paneModel.text("save")
            onClicked: paneModel.setHosted(identityField.text, tokenField.text, databaseField.text, keyField.text)
        }

        ColumnLayout {
            visible: paneModel.sections
            Layout.fillWidth: true
            PaneSwitch { text: paneModel.text("lan"); checked: paneModel.lan; onToggled: paneModel.lan = checked }
            PaneSwitch { text: paneModel.text("onlyAway"); checked: paneModel.onlyAway; onToggled: paneModel.onlyAway = checked }
            RowLayout {
                Label { textFormat: Text.PlainText; color: Design.paneText; text: paneModel.text("linked") }
                Item { Layout.fillWidth: true }
                Label { textFormat: Text.PlainText; color: Design.paneSecondary; text: paneModel.connection }
            }
            Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; textFormat: Text.PlainText; color: Design.paneSecondary; text: paneModel.text("footer") }

            Label { textFormat: Text.PlainText; color: Design.paneSecondary; text: paneModel.text("paired") }
            Repeater {
                model: paneModel.phoneNames
                RowLayout {
                    id: phoneRow
                    required property string modelData
                    spacing: 6
                    SymbolIcon { name: "iphone"; size: 14; color: Design.accent }
                    Label { textFormat: Text.PlainText; color: Design.paneText; text: phoneRow.modelData }
                }
            }
            PaneButton {
                destructive: true
                text: paneModel.unpairTitle
                enabled: !paneModel.busy
                onClicked: paneModel.unpairAll()
            }
            Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; textFormat: Text.PlainText; color: Design.paneSecondary; text: paneModel.text("unpairFooter") }
        }
    }
}
