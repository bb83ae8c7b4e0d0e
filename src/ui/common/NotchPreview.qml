import QtQuick
import Quillmaren

// A miniature of the collapsed island on a sample desktop, in the current size and accent.
Item {
    id: preview
    property color accent: Design.orange
    property color bars: Design.green
    property int iconSize: 16
    property int running: 2
    property bool buildMark: true
    implicitWidth: 300
    implicitHeight: 70
    Rectangle {
        anchors.fill: parent
        radius: 10
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.29, 0, 0.51, 0.7) }
            GradientStop { position: 1; color: Qt.rgba(0.5, 0, 0.5, 0.5) }
        }
    }
    // The island as the desktop shows it: a black pill floating just below the top edge.
    NotchOutline {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 6
        width: Math.min(286, parent.width - 12)
        height: 30
        island: true
        islandRadius: 15
        Row {
            objectName: "previewRunning"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            visible: preview.running >= 1
            Rectangle {
                // The sparkle on its faint plate.
                anchors.verticalCenter: parent.verticalCenter
                width: preview.iconSize
                height: preview.iconSize
                radius: 4
                color: Qt.rgba(1, 1, 1, 0.1)
                SymbolIcon { anchors.centerIn: parent; name: "sparkle"; size: preview.iconSize * 0.7; color: preview.accent }
            }
            Text { objectName: "previewCount"; anchors.verticalCenter: parent.verticalCenter; text: preview.running; color: preview.accent; font.pixelSize: 11; font.bold: true; textFormat: Text.PlainText }
            Bars { objectName: "previewBars"; anchors.verticalCenter: parent.verticalCenter; color: preview.bars }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            objectName: "previewBuildMark"
            spacing: 4
            visible: preview.buildMark
            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "hammer.fill"; size: preview.iconSize * 0.6; color: preview.accent }
            Ring { anchors.verticalCenter: parent.verticalCenter; size: 12; line: 2; value: 0.6; tint: preview.accent }
        }
    }
}
