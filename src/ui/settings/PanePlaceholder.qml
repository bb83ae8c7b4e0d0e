import QtQuick
import Quillmaren

// The place of a pane that its own subsystem fills.
PaneText {
    required property string title
    text: title
    font.pixelSize: secondary ? Design.fontSize : Design.title2Size
    font.bold: !secondary
}
