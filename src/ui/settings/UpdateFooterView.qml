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
    PaneButton {
        id: install
        objectName: "updateInstall"
        visible: footer.model.button !== ""
        prominent: true
        symbol: "arrow.down"
        text: footer.model.button
        onClicked: footer.model.install()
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
    }
    PaneText {
        visible: footer.model.error !== ""
        width: Design.sidebarWidth - 20
        text: footer.model.error
        color: Design.redText
        maximumLineCount: 3
        elide: Text.ElideRight
        font.pixelSize: Design.smallFontSize
    }
}
