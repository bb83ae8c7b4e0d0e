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

    // 20 wide, the glyph at 13; a new glyph replaces the old one: the old shrinks away, the new
    // grows in.
    Item {
        id: sym
        objectName: "levelSymbol"
        width: 20
        height: 20
        x: Design.wingInset
        anchors.verticalCenter: parent.verticalCenter
        readonly property string wanted: l.level.symbol
        property string name: wanted
        onWantedChanged: {
            if (sym.name === "" || !l.visible) {
                replace.stop()
                sym.name = sym.wanted
                glyph.scale = 1
                glyph.opacity = 1
            } else {
                replace.restart()
            }
        }
        Symbol {
            id: glyph
            objectName: "levelGlyph"
            anchors.centerIn: parent
            name: sym.name
            size: 13
        }
        SequentialAnimation {
            id: replace
            ParallelAnimation {
                NumberAnimation { target: glyph; property: "scale"; to: 0.5; duration: 110; easing.type: Easing.InQuad }
                NumberAnimation { target: glyph; property: "opacity"; to: 0; duration: 110 }
            }
            PropertyAction { target: sym; property: "name"; value: sym.wanted }
            ParallelAnimation {
                NumberAnimation { target: glyph; property: "scale"; from: 0.5; to: 1; duration: 220; easing.type: Easing.OutBack }
                NumberAnimation { target: glyph; property: "opacity"; to: 1; duration: 160 }
            }
        }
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
