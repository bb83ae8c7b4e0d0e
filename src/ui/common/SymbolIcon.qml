import QtQuick
import Quillmaren

// A symbol by its dotted name: the catalogue's picture when it has one, else a round glyph.
Item {
    id: icon
    property string name
    property color color: Design.paneText
    property real size: 16
    implicitWidth: size
    implicitHeight: size
    readonly property url picture: Symbols.source(name)
    // Drawn by the island's symbol item, so that it takes the icon's colour.
    Symbol {
        anchors.centerIn: parent
        visible: String(icon.picture) !== ""
        name: icon.name
        color: icon.color
        size: icon.size
    }
    Rectangle {
        visible: String(icon.picture) === ""
        anchors.centerIn: parent
        width: icon.size * 0.7
        height: width
        radius: width / 2
        color: "transparent"
        border.color: icon.color
        border.width: Math.max(1, icon.size / 10)
        Text {
            anchors.centerIn: parent
            text: icon.name.length > 0 ? icon.name.charAt(0).toUpperCase() : ""
            color: icon.color
            font.pixelSize: icon.size * 0.42
            font.bold: true
            textFormat: Text.PlainText
        }
    }
}
