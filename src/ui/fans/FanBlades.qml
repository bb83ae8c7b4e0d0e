import QtQuick

// Three blades around a hub.
Item {
    id: root
    property color tint: "cyan"

    component Blade: Rectangle {
        id: blade
        property real bladeAngle: 0
        x: (parent.width - width) / 2
        width: parent.width * 0.34
        height: parent.height / 2
        radius: width / 2
        transform: Rotation {
            origin.x: blade.width / 2
            origin.y: blade.height
            angle: blade.bladeAngle
        }
    }

    Blade {
        color: root.tint
    }
    Blade {
        color: root.tint
        bladeAngle: 120
    }
    Blade {
        color: root.tint
        bladeAngle: 240
    }
    Rectangle {
        anchors.centerIn: parent
        width: root.width * 0.3
        height: width
        radius: width / 2
        color: root.tint
    }
}
