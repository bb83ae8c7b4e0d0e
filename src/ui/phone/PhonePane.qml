import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// The settings pane for the phone. Every rule lives in PhonePaneModel.
Item {
    id: pane
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 2 * Design.padding

    property alias model: paneModel
    PhonePaneModel { id: paneModel }

    Component.onCompleted: paneModel.setShown(true)
    Component.onDestruction: paneModel.setShown(false)

    component Qr: Rectangle {
        visible: paneModel.qrSource !== ""
        width: 240 + 28
        height: 240 + 28
        radius: 14
        color: "white"
        Image {
            anchors.centerIn: parent
            width: 240
            height: 240
            smooth: false
            source: paneModel.qrSource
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
            color: Design.secondaryText
            textFormat: Text.PlainText
            text: paneModel.texts.intro
        }

        RowLayout {
            visible: paneModel.block === "code"
            spacing: 16
            Qr {}
            ColumnLayout {
                spacing: 8
                Label { textFormat: Text.PlainText; color: Design.text; text: paneModel.texts.scan; wrapMode: Text.WordWrap; Layout.maximumWidth: 240 }
                Label { textFormat: Text.PlainText; color: Design.secondaryText; text: paneModel.texts.private }
                RowLayout {
                    Button { text: paneModel.texts.copy; onClicked: paneModel.copyCode() }
                    Button { text: paneModel.texts.hide; onClicked: paneModel.hideCode() }
                }
            }
        }

        Button {
            visible: paneModel.block === "more"
            text: paneModel.texts.more
            onClicked: paneModel.showMore()
        }

        ColumnLayout {
            visible: paneModel.block === "steps"
            spacing: 6
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            Repeater {
                model: [paneModel.texts.step1, paneModel.texts.step2, paneModel.texts.step3]
                Label { textFormat: Text.PlainText; color: Design.text; text: modelData }
            }
            ColumnLayout {
                visible: paneModel.paired
                Layout.fillWidth: true
                spacing: 10
                Qr { Layout.alignment: Qt.AlignHCenter }
                Label { Layout.alignment: Qt.AlignHCenter; textFormat: Text.PlainText; color: Design.secondaryText; text: paneModel.texts.private }
                Button { Layout.alignment: Qt.AlignHCenter; text: paneModel.texts.copy; onClicked: paneModel.copyCode() }
            }
            Button {
                visible: !paneModel.paired
                enabled: !paneModel.busy
                text: paneModel.pairTitle
                onClicked: paneModel.pair()
            }
        }

        Label {
            visible: paneModel.problem !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "orange"
            textFormat: Text.PlainText
            text: "⚠ " + paneModel.problem
        }
        Label {
            visible: paneModel.hostedNote !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Design.secondaryText
            textFormat: Text.PlainText
            text: paneModel.hostedNote
        }
        Button { text: paneModel.texts.report; onClicked: paneModel.report() }

        ColumnLayout {
            visible: paneModel.sections
            Layout.fillWidth: true
            Switch { text: paneModel.texts.lan; checked: paneModel.lan; onToggled: paneModel.lan = checked }
            Switch { text: paneModel.texts.onlyAway; checked: paneModel.onlyAway; onToggled: paneModel.onlyAway = checked }
            RowLayout {
                Label { textFormat: Text.PlainText; color: Design.text; text: paneModel.texts.linked }
                Item { Layout.fillWidth: true }
                Label { textFormat: Text.PlainText; color: Design.secondaryText; text: paneModel.connection }
            }
            Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; textFormat: Text.PlainText; color: Design.secondaryText; text: paneModel.texts.footer }

            Label { textFormat: Text.PlainText; color: Design.secondaryText; text: paneModel.texts.paired }
            Repeater {
                model: paneModel.phoneNames
                Label { textFormat: Text.PlainText; color: Design.text; text: "📱 " + modelData }
            }
            Button {
                text: paneModel.texts.unpair
                enabled: !paneModel.busy
                onClicked: paneModel.unpairAll()
            }
            Label { Layout.fillWidth: true; wrapMode: Text.WordWrap; textFormat: Text.PlainText; color: Design.secondaryText; text: paneModel.texts.unpairFooter }
        }
    }
}
