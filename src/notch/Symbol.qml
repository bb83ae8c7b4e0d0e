import QtQuick

// A named symbol ("checkmark.circle.fill") drawn in one colour.
Image {
    property string name
    property color color: "white"
    property real size: 16
    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    source: name.length > 0 ? "image://symbol/" + name + "/" + color.toString().substring(1) : ""
    fillMode: Image.PreserveAspectFit
    smooth: true
    asynchronous: false
}
