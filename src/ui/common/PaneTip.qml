import QtQuick
import QtQuick.Templates as T
import Quillmaren

// The windows' tooltip, declared inside the item it explains and shown while `shown`: a light or
// dark plate (as the window is) under the item, kept inside the window.
T.ToolTip {
    id: tip
    property bool shown: false
    visible: tip.shown && tip.text !== ""
    delay: 500
    x: Math.round((parent ? parent.width : 0) / 2 - width / 2)
    y: (parent ? parent.height : 0) + 4
    margins: 6
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: Design.smallFontSize
    implicitWidth: Math.min(340, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Design.paneText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        color: Design.tipBackground
        radius: 6
        border.color: Design.controlBorder
    }
}
