import QtQuick

// Three blades around a hub.
Item {
    id: root
    property color tint: "cyan"

    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            x: (root.width - width) / 2
            y: 0
            width: root.width * 0.34
            height: root.height / 2
            radius: width / 2
            color: root.tint
            transform: Rotation {
                origin.x: root.width * 0.17
                origin.y: root.height / 2
                angle: index * 120
            }
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: root.width * 0.3
        height: width
        radius: width / 2
        color: root.tint
    }
}
