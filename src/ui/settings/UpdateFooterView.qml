import QtQuick
import QtQuick.Controls
import Quillmaren

// The update strip under the pane list.
Column {
    id: footer
    required property UpdateFooter model
    spacing: 5
    padding: 10
    PaneText {
        visible: footer.model.state === "checking" || footer.model.state === "upToDate"
        text: footer.model.text
        secondary: true
        font.pixelSize: Design.smallFontSize
    }
    Button {
        visible: footer.model.state === "idle"
        flat: true
        text: footer.model.text
        ToolTip.visible: hovered
        ToolTip.text: Tr.L("Kiểm tra ngay")
        onClicked: footer.model.check()
    }
    ProgressBar {
        visible: footer.model.progress !== ""
        width: Design.sidebarWidth - 20
        from: 0
        to: 1
        value: Math.max(0, footer.model.fraction)
        indeterminate: footer.model.fraction < 0
    }
    PaneText {
        visible: footer.model.progress !== ""
        text: footer.model.progress
        secondary: true
        font.pixelSize: Design.smallFontSize
    }
    Button {
        id: install
        objectName: "updateInstall"
        visible: footer.model.button !== ""
        highlighted: true
        onClicked: footer.model.install()
        contentItem: Row {
            spacing: 5
            SymbolIcon { name: "arrow.down"; size: 13; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: footer.model.button
                color: "white"
                textFormat: Text.PlainText
                font: install.font
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    PaneText {
        id: note
        visible: footer.model.note !== ""
        width: Design.sidebarWidth - 20
        text: footer.model.note
        secondary: true
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: Design.smallFontSize
        HoverHandler { id: noteHover }
        ToolTip.visible: noteHover.hovered
        ToolTip.text: footer.model.note
    }
    PaneText {
        visible: footer.model.error !== ""
        width: Design.sidebarWidth - 20
        text: footer.model.error
        color: Design.red
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: Design.smallFontSize
        HoverHandler { id: errorHover }
        ToolTip.visible: errorHover.hovered
        ToolTip.text: footer.model.error
    }
}
