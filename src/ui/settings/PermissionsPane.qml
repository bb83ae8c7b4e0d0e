import QtQuick
import QtQuick.Controls
import Quillmaren

// The permissions still needed, those granted and those of switched-off modules.
Column {
    id: pane
    required property PermissionPane model
    readonly property Permissions catalogue: model.permissions
    spacing: 10
    Component.onCompleted: catalogue.refresh()

    PaneText { width: pane.width; secondary: true; text: Tr.L("Chỉ cấp quyền cho tính năng bạn dùng. Tắt hẳn một tính năng ở trang Mô-đun.") }
    Card {
        visible: pane.model.empty
        width: pane.width
        PaneText { text: Tr.L("Đang kiểm tra…") }
    }
    Repeater {
        model: pane.model.sections
        Column {
            id: section
            required property var modelData
            width: pane.width
            PaneText { leftPadding: 6; bottomPadding: 4; text: section.modelData.title; font.pixelSize: Design.headlineSize; font.bold: true }
            Rectangle {
                width: pane.width
                height: rowsColumn.implicitHeight + 12
                radius: Design.cardRadius
                color: Design.cardFill
                Column {
                    id: rowsColumn
                    x: 6; y: 6
                    width: parent.width - 12
                    Repeater {
                        model: section.modelData.rows
                        Item {
                            required property var modelData
                            required property int index
                            width: rowsColumn.width
                            height: 50
                            Rectangle { visible: index > 0; width: parent.width; height: 1; color: Design.divider }
                            Rectangle {
                                id: icon
                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                width: 30; height: 30; radius: 8
                                color: modelData.fan ? "transparent" : Design.tint(modelData.tint)
                                SymbolIcon { anchors.centerIn: parent; name: modelData.symbol; color: modelData.fan ? Design.paneText : "white" }
                            }
                            Column {
                                anchors.left: icon.right
                                anchors.leftMargin: 12
                                anchors.right: tail.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                PaneText { text: modelData.title; font.weight: Font.Medium }
                                PaneText { width: parent.width; text: modelData.detail; secondary: true; font.pixelSize: Design.smallFontSize; maximumLineCount: 2; elide: Text.ElideRight }
                            }
                            Row {
                                id: tail
                                anchors.right: parent.right
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                Rectangle {
                                    visible: !modelData.fan
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: badge.implicitWidth + 16; height: badge.implicitHeight + 6; radius: height / 2
                                    color: Qt.rgba(Design.tint(modelData.tint).r, Design.tint(modelData.tint).g, Design.tint(modelData.tint).b, 0.15)
                                    PaneText { id: badge; anchors.centerIn: parent; text: modelData.badge; color: Design.tint(modelData.tint); font.pixelSize: Design.smallFontSize; font.bold: true }
                                }
                                PaneText { visible: modelData.fan; anchors.verticalCenter: parent.verticalCenter; text: modelData.badge; secondary: true; font.pixelSize: Design.smallFontSize }
                                Button {
                                    visible: modelData.revoke
                                    text: Tr.L("Thu hồi")
                                    onClicked: pane.catalogue.revoke(modelData.id)
                                }
                                Button {
                                    visible: modelData.button !== ""
                                    highlighted: true
                                    text: modelData.button
                                    onClicked: pane.catalogue.request(modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    PaneText { visible: pane.catalogue.hint !== ""; width: pane.width; text: pane.catalogue.hint; color: Design.orange }
    Row {
        spacing: 8
        Button { text: Tr.L("Làm mới"); onClicked: pane.catalogue.refresh() }
        PaneText { anchors.verticalCenter: parent.verticalCenter; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Một số quyền chỉ kiểm tra được khi ứng dụng liên quan đang mở.") }
    }
}
