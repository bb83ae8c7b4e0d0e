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

        // The picture of what the current step asks for.
        GuidePicture {
            picture: guideWindow.guide ? guideWindow.guide.picture
                                       : { address: "", search: "", setting: "", before: "", after: "", restart: "" }
            step: guideWindow.guide ? guideWindow.guide.step : 0
            accent: guideWindow.palette.highlight
            Layout.preferredWidth: 472
            Layout.preferredHeight: 170
            Layout.alignment: Qt.AlignHCenter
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
                        // The highlight moves from step to step.
                        Behavior on color { ColorAnimation { duration: 350; easing.type: Easing.InOutQuad } }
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

        // Waiting, or the success: it springs into green with its check mark.
        Rectangle {
            id: statusBox
            readonly property bool done: guideWindow.guide !== null && guideWindow.guide.enabled
            readonly property var spring: IslandMotion.spring(0.5, 1.0)
            Layout.fillWidth: true
            implicitHeight: status.implicitHeight + 20
            radius: 10
            color: statusBox.done ? Qt.rgba(0.2, 0.78, 0.35, 0.12) : Qt.rgba(0.63, 0.63, 0.66, 0.08)
            Behavior on color {
                ColorAnimation { duration: statusBox.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: statusBox.spring.curve }
            }
            RowLayout {
                id: status
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                BusyIndicator {
                    visible: !statusBox.done
                    running: visible
                    implicitWidth: 16
                    implicitHeight: 16
                }
                SymbolIcon {
                    objectName: "guideCheck"
                    visible: statusBox.done
                    name: "checkmark.circle.fill"
                    color: Design.green
                    size: 16
                    scale: statusBox.done ? 1 : 0.3
                    Behavior on scale {
                        NumberAnimation { duration: statusBox.spring.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: statusBox.spring.curve }
                    }
                }
                Text {
                    text: guideWindow.guide ? guideWindow.guide.statusText : ""
                    textFormat: Text.PlainText
                    color: statusBox.done ? Design.text : Design.secondaryText
                    font.pixelSize: Design.fontSize
                    font.weight: statusBox.done ? Font.Medium : Font.Normal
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
                id: openButton
                objectName: "guideOpen"
                visible: !(guideWindow.guide && guideWindow.guide.enabled)
                text: guideWindow.guide ? guideWindow.guide.openLabel : ""
                highlighted: true
                onClicked: if (guideWindow.guide) guideWindow.guide.openBrowser()
                // The label with the symbol of bringing an application forward.
                contentItem: Row {
                    spacing: 6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.up.forward.app"
                        color: openButton.palette.highlightedText
                        size: 13
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: openButton.text
                        textFormat: Text.PlainText
                        color: openButton.palette.highlightedText
                        font: openButton.font
                    }
                }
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
