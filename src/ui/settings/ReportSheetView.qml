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
            Button { text: form.label("copy"); onClicked: form.copyCode() }
        }
        PaneText {
            visible: form.problem !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Design.orange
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
            Button { objectName: "reportClose"; text: form.label("close"); onClicked: sheet.close() }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "reportSend"
                text: form.label("send")
                highlighted: true
                enabled: form.canSend
                onClicked: form.send()
            }
        }
    }
}
