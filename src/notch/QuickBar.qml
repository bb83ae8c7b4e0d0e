pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// The last row of the open island: countdown presets, mirror, shelf picker, settings and quit.
Item {
    id: q
    required property NotchView view
    implicitHeight: 24
    Row {
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter
        Symbol { visible: q.view.presets; name: "timer"; color: Design.islandGrey; size: 12; anchors.verticalCenter: parent.verticalCenter }
        Repeater {
            model: q.view.presets ? q.view.presetMinutes : []
            delegate: PillButton {
                required property int modelData
                objectName: "preset-" + modelData
                title: modelData + "′"
                onClicked: q.view.startTimer(modelData)
            }
        }
        Rectangle {
            visible: q.view.mirrorButton
            width: mirrorRow.implicitWidth + 16
            height: 22
            radius: 11
            color: Qt.rgba(1, 1, 1, 0.12)
            Row {
                id: mirrorRow
                anchors.centerIn: parent
                spacing: 4
                Symbol { name: "person.crop.square"; size: 11; anchors.verticalCenter: parent.verticalCenter }
                Text { text: q.view.tr("Gương"); textFormat: Text.PlainText; color: "white"; font.pixelSize: 11; font.weight: Font.DemiBold }
            }
            MouseArea { anchors.fill: parent; onClicked: q.view.openMirror() }
            HoverHandler { id: mirrorHover }
            IslandTip { hovered: mirrorHover.hovered; text: q.view.tr("Xem nhanh camera") }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Item {
            visible: q.view.picker
            width: pickerRow.implicitWidth
            height: Design.quickBarButton
            anchors.verticalCenter: parent.verticalCenter
            Row {
                id: pickerRow
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                Symbol { name: "tray.and.arrow.down"; color: Design.islandGrey; size: 11; anchors.verticalCenter: parent.verticalCenter }
                Text { text: q.view.tr("Kéo thả hoặc chọn file"); textFormat: Text.PlainText; color: Design.islandGrey; font.pixelSize: 10 }
            }
            MouseArea { objectName: "quickPickFiles"; anchors.fill: parent; onClicked: q.view.pickShelf(false) }
            HoverHandler { id: pickerHover }
            IslandTip {
                hovered: pickerHover.hovered
                alignRight: true
                text: q.view.tr("Kéo file lên notch, hoặc bấm để chọn file đưa vào khay")
            }
        }
        // A folder goes on the shelf like a file; the picker takes one or the other.
        Item {
            objectName: "quickPickFolder"
            visible: q.view.picker
            width: Design.quickBarButton
            height: width
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: q.view.tr("Thêm thư mục…")
            Symbol { anchors.centerIn: parent; name: "folder.fill"; color: Design.islandGrey; size: 11 }
            MouseArea { anchors.fill: parent; onClicked: q.view.pickShelf(true) }
            HoverHandler { id: folderHover }
            IslandTip { hovered: folderHover.hovered; alignRight: true; text: q.view.tr("Thêm thư mục…") }
        }
        Rectangle {
            objectName: "settingsButton"
            width: Design.quickBarButton
            height: width
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.12)
            Accessible.name: q.view.tr("Bảng điều khiển")
            HoverHandler { id: settingsHover }
            IslandTip { hovered: settingsHover.hovered; alignRight: true; text: q.view.tr("Bảng điều khiển") }
            Symbol { anchors.centerIn: parent; name: "gearshape"; color: Design.islandGrey; size: 12 }
            Rectangle {
                visible: q.view.updateDot
                width: 5
                height: 5
                radius: 2.5
                color: Design.islandBlue
                x: parent.width - 3
                y: -2
            }
            MouseArea { anchors.fill: parent; onClicked: q.view.openSettings() }
        }
        Rectangle {
            width: Design.quickBarButton
            height: width
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.12)
            Accessible.name: q.view.tr("Thoát Quillmaren")
            HoverHandler { id: quitHover }
            IslandTip { hovered: quitHover.hovered; alignRight: true; text: q.view.tr("Thoát Quillmaren") }
            Symbol { anchors.centerIn: parent; name: "power"; color: Design.islandGrey; size: 12 }
            MouseArea { anchors.fill: parent; onClicked: q.view.quit() }
        }
    }
}
