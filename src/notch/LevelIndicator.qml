import QtQuick
import Quillmaren

// Volume or brightness: symbol, bar and value, around the camera housing when there is one.
Item {
    id: l
    required property var level
    property bool noCamera: true
    property size notch: Qt.size(200, 32)
    implicitHeight: notch.height
    implicitWidth: noCamera ? 2 * Design.wingInset + 20 + 10 + Design.levelBar + 10 + Design.levelValue
                            : 2 * Design.wingInset + 2 * Design.levelWing + notch.width

    Symbol {
        id: sym
        name: l.level.symbol
        size: 16
        x: Design.wingInset + 2
        anchors.verticalCenter: parent.verticalCenter
    }
    Item {
        id: bar
        height: 5
        width: l.noCamera ? Design.levelBar : Design.levelWing - 8 - Design.levelValue
        x: l.noCamera ? Design.wingInset + 30 : l.width - Design.wingInset - Design.levelWing
        anchors.verticalCenter: parent.verticalCenter
        Rectangle { anchors.fill: parent; radius: 2.5; color: Qt.rgba(1, 1, 1, 0.2) }
        Rectangle {
            height: parent.height
            radius: 2.5
            width: parent.width * l.level.fill
            color: l.level.muted ? Design.islandGrey : "white"
            Behavior on width { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
    }
    Text {
        width: Design.levelValue
        x: bar.x + bar.width + (l.noCamera ? 10 : 8)
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: l.level.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 11
        font.bold: true
    }
}
