import QtQuick
import Quillmaren

// Plain text in the panes' colours; outside text is never read as markup.
Text {
    property bool secondary: false
    color: secondary ? Design.paneSecondary : Design.paneText
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.pixelSize: Design.fontSize
}
