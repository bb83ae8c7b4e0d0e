import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// The bug-report sheet over a window, sending through the application's hub: a fresh form each
// time it opens; `dismissed` tells the presenter to drop it.
Popup {
    id: sheet
    objectName: "reportSheet"
    signal dismissed()
    property alias model: form
    ReportSheet { id: form }
    modal: true
    // The sheet takes the keyboard as it opens, so that Escape closes it at once.
    focus: true
    visible: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 500
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onClosed: sheet.dismissed()
    background: Rectangle { color: Design.paneBackground; radius: 12; border.color: Design.divider }

    // The popup's child rather than its deferred contentItem, so that the fields keep their ids.
    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        PaneText { text: Tr.L("Báo lỗi"); font.pixelSize: Design.headlineSize; font.bold: true }
        RowLayout {
            Layout.fillWidth: true
            PaneText { text: form.label("topic") }
            ComboBox {
                id: topicBox
                objectName: "reportTopic"
                Layout.fillWidth: true
                model: form.topics
                // As a JS array: Qt 6.4's linter knows no array methods on a string list.
                currentIndex: Math.max(0, Array.from(form.topics).indexOf(form.topic))
                onActivated: index => form.topic = form.topics[index]
            }
        }
        ScrollView {
            Layout.fillWidth: true
            // Three to six lines, growing with the text.
            Layout.preferredHeight: Math.min(Math.max(textArea.contentHeight, 3 * textArea.lineHeight),
                                             6 * textArea.lineHeight) + textArea.topPadding + textArea.bottomPadding
            TextArea {
                id: textArea
                objectName: "reportText"
                readonly property real lineHeight: font.pixelSize * 1.35
                placeholderText: form.label("text")
                wrapMode: TextEdit.Wrap
                text: form.text
                onTextChanged: form.text = text
                // A field, not loose text: a bordered plate, in the accent while typing.
                background: Rectangle {
                    color: Design.fieldBackground
                    radius: 5
                    border.width: textArea.activeFocus ? 2 : 1
                    border.color: textArea.activeFocus ? Design.focusRing : Design.controlBorder
                }
            }
        }
        TextField {
            objectName: "reportContact"
            Layout.fillWidth: true
            placeholderText: form.label("contact")
            text: form.contact
            onTextChanged: form.contact = text
        }
        Column {
            id: included
            Layout.fillWidth: true
            property bool expanded: false
            spacing: 4
            ItemDelegate {
                padding: 2
                text: (included.expanded ? "▾ " : "▸ ") + form.label("included")
                onClicked: included.expanded = !included.expanded
            }
            PaneText {
                visible: included.expanded
                width: included.width
                wrapMode: Text.WordWrap
                secondary: true
                text: form.label("includedText")
            }
        }
        RowLayout {
            visible: form.sent !== ""
            Layout.fillWidth: true
            PaneText { objectName: "reportSent"; text: form.sent; Layout.fillWidth: true }
            PaneButton { text: form.label("copy"); onClicked: form.copyCode() }
        }
        PaneText {
            visible: form.problem !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Design.orangeText
            text: form.problem
        }
        PaneText {
            visible: form.unavailable !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            secondary: true
            text: form.unavailable
        }
        RowLayout {
            Layout.fillWidth: true
            PaneButton { objectName: "reportClose"; text: form.label("close"); onClicked: sheet.close() }
            Item { Layout.fillWidth: true }
            // Faded while there is nothing to send.
            PaneButton {
                objectName: "reportSend"
                text: form.label("send")
                prominent: true
                enabled: form.canSend
                onClicked: form.send()
            }
        }
    }
}
