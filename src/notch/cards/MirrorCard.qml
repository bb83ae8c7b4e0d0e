import QtQuick
import QtMultimedia
import Quillmaren

// The camera mirror: the first camera's picture, mirrored and cropped to fill; without a camera,
// or without leave to use it, a short line saying so. The close button puts the mirror away.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    implicitHeight: camera.status === "live" ? 220 : 150
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 1, 1, 0.06)
    clip: true

    MirrorCamera {
        id: camera
        running: c.visible
        videoOutput: live.item
    }
    Loader {
        id: live
        anchors.fill: parent
        active: camera.status === "live"
        sourceComponent: VideoOutput {
            id: video
            fillMode: VideoOutput.PreserveAspectCrop
            transform: Scale { origin.x: video.width / 2; xScale: -1 }
        }
    }
    Column {
        objectName: "mirrorMissing"
        visible: camera.status !== "live"
        anchors.centerIn: parent
        spacing: 8
        Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "video.slash.fill"; color: Design.islandGrey; size: 22 }
        Text {
            objectName: "mirrorText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: camera.status === "denied" ? camera.deniedText : camera.noCameraText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
    Rectangle {
        objectName: "mirrorClose"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        width: 22
        height: 22
        radius: 11
        color: Qt.rgba(0, 0, 0, 0.5)
        Symbol { anchors.centerIn: parent; name: "xmark"; size: 10 }
        MouseArea { anchors.fill: parent; onClicked: c.view.closeMirror() }
    }
}
