import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Quillmaren

// The browser-control guide: three steps, the waiting or success status and two buttons. All
// texts and states come from the guide object; the window closes when it asks to.
Window {
    id: guideWindow
    objectName: "browserGuideWindow"
    property BrowserGuide guide: null

    title: guide ? guide.windowTitle : ""
    width: 520
    height: column.implicitHeight + 48
    color: Design.windowBackground
    flags: Qt.Dialog | Qt.WindowStaysOnTopHint

    Connections {
        target: guideWindow.guide
        function onCloseRequested() { guideWindow.close() }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 18

        RowLayout {
            spacing: 14
            Layout.fillWidth: true
            // The browser's own icon, 48 points; left out when the browser has none installed.
            AppIconItem {
                id: browserIcon
                app: guideWindow.guide ? guideWindow.guide.bid : ""
                visible: browserIcon.found
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Text {
                    text: guideWindow.guide ? guideWindow.guide.heading : ""
                    textFormat: Text.PlainText
                    color: Design.text
                    font.pixelSize: Design.titleFontSize
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
                Text {
                    text: guideWindow.guide ? guideWindow.guide.blurb : ""
                    textFormat: Text.PlainText
                    color: Design.secondaryText
                    font.pixelSize: Design.fontSize
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
            }
        }

        // The picture: the browser's address bar with what the current step asks for.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            radius: 12
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0.22, 0.22, 0.22, 1) }
                GradientStop { position: 1; color: Qt.rgba(0.14, 0.14, 0.14, 1) }
            }
            clip: true
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                height: 28
                radius: 7
                color: Qt.rgba(1, 1, 1, 0.08)
                border.color: Qt.rgba(1, 1, 1, 0.12)
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    text: guideWindow.guide && guideWindow.guide.stepDetails.length > 0 ? guideWindow.guide.stepDetails[0] : ""
                    textFormat: Text.PlainText
                    color: guideWindow.guide && guideWindow.guide.step === 0 ? Design.text : Design.secondaryText
                    font.pixelSize: Design.smallFontSize
                }
            }
            Text {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 16
                text: guideWindow.guide && guideWindow.guide.stepTitles.length > 0 ? guideWindow.guide.stepTitles[guideWindow.guide.step] : ""
                textFormat: Text.PlainText
                color: Design.text
                font.pixelSize: Design.fontSize
            }
        }

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            Repeater {
                model: guideWindow.guide ? guideWindow.guide.stepTitles : []
                // The delegates see the guide through their own property.
                onItemAdded: (index, item) => item.guide = guideWindow.guide
                delegate: RowLayout {
                    id: row
                    required property int index
                    required property string modelData
                    property BrowserGuide guide: null
                    readonly property bool current: row.guide !== null && row.guide.step === row.index
                    spacing: 12
                    Layout.fillWidth: true
                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 22
                        implicitHeight: 22
                        radius: 11
                        color: row.current ? palette.highlight : Qt.rgba(0.63, 0.63, 0.66, 0.2)
                        Text {
                            anchors.centerIn: parent
                            text: row.index + 1
                            color: row.current ? "white" : Design.secondaryText
                            font.pixelSize: 12
                            font.bold: true
                        }
                    }
                    ColumnLayout {
                        spacing: 1
                        Layout.fillWidth: true
                        Text {
                            text: row.modelData
                            textFormat: Text.PlainText
                            color: Design.text
                            font.pixelSize: Design.fontSize
                            font.weight: Font.Medium
                        }
                        Text {
                            text: row.guide ? row.guide.stepDetails[row.index] : ""
                            textFormat: Text.PlainText
                            color: Design.secondaryText
                            font.pixelSize: Design.smallFontSize
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                    }
                    TapHandler {
                        onTapped: if (row.guide) row.guide.step = row.index
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: status.implicitHeight + 20
            radius: 10
            color: guideWindow.guide && guideWindow.guide.enabled ? Qt.rgba(0.2, 0.78, 0.35, 0.12) : Qt.rgba(0.63, 0.63, 0.66, 0.08)
            RowLayout {
                id: status
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                BusyIndicator {
                    visible: !(guideWindow.guide && guideWindow.guide.enabled)
                    running: visible
                    implicitWidth: 16
                    implicitHeight: 16
                }
                Text {
                    text: guideWindow.guide ? guideWindow.guide.statusText : ""
                    textFormat: Text.PlainText
                    color: guideWindow.guide && guideWindow.guide.enabled ? Design.text : Design.secondaryText
                    font.pixelSize: Design.fontSize
                    font.weight: guideWindow.guide && guideWindow.guide.enabled ? Font.Medium : Font.Normal
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Button {
                text: guideWindow.guide ? guideWindow.guide.closeLabel : ""
                flat: true
                onClicked: if (guideWindow.guide) guideWindow.guide.close()
            }
            Item { Layout.fillWidth: true }
            Button {
                visible: !(guideWindow.guide && guideWindow.guide.enabled)
                text: guideWindow.guide ? guideWindow.guide.openLabel : ""
                highlighted: true
                onClicked: if (guideWindow.guide) guideWindow.guide.openBrowser()
            }
        }
    }

    Shortcut {
        sequence: "Esc"
        onActivated: if (guideWindow.guide) guideWindow.guide.close()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !(guideWindow.guide && guideWindow.guide.enabled)
        onActivated: if (guideWindow.guide) guideWindow.guide.openBrowser()
    }
}
