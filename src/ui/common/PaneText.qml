import QtQuick
import Quillmaren

// Plain text in the panes' colours; outside text is never read as markup. Text cut short shows
// its whole wording in a tooltip.
Text {
    id: label
    property bool secondary: false
    color: secondary ? Design.paneSecondary : Design.paneText
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.pixelSize: Design.fontSize
    Loader {
        anchors.fill: parent
        active: label.truncated
        // The loaded tip takes the text's wording (lint cannot follow a component's scope here, and
        // the bound components that would let it are refused by Qt 6.4's Loader).
        // qmllint disable unqualified
        sourceComponent: Item {
            HoverHandler { id: hover }
            PaneTip { shown: hover.hovered; text: label.text }
        }
        // qmllint enable unqualified
    }
}
