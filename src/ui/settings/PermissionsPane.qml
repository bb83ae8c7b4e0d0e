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
        model: Design.rowsOf(pane.model.sections, { catalogue: pane.catalogue, pane: pane.model, width: pane.width })
        Column {
            id: section
            required property var modelData
            width: section.modelData.width
            PaneText { leftPadding: 6; bottomPadding: 4; text: section.modelData.d.title; font.pixelSize: Design.headlineSize; font.bold: true }
            Rectangle {
                width: section.width
                height: rowsColumn.implicitHeight + 12
                radius: Design.cardRadius
                color: Design.cardFill
                Column {
                    id: rowsColumn
                    x: 6; y: 6
                    width: parent.width - 12
                    Repeater {
                        model: Design.rowsOf(section.modelData.d.rows, { catalogue: section.modelData.catalogue, pane: section.modelData.pane, width: section.width - 12 })
                        Item {
                            id: row
                            required property var modelData
                            readonly property var perm: row.modelData.d
                            width: row.modelData.width
                            height: 50
                            Rectangle { visible: row.modelData.index > 0; width: parent.width; height: 1; color: Design.divider }
                            Rectangle {
                                id: icon
                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                width: 30; height: 30; radius: 8
                                color: row.perm.fan ? "transparent" : Design.tint(row.perm.tint)
                                SymbolIcon { anchors.centerIn: parent; name: row.perm.symbol; color: row.perm.fan ? Design.paneText : "white" }
                            }
                            Column {
                                anchors.left: icon.right
                                anchors.leftMargin: 12
                                anchors.right: tail.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                PaneText { text: row.perm.title; font.weight: Font.Medium }
                                PaneText { width: parent.width; text: row.perm.detail; secondary: true; font.pixelSize: Design.smallFontSize; maximumLineCount: 2; elide: Text.ElideRight }
                            }
                            Row {
                                id: tail
                                anchors.right: parent.right
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                Rectangle {
                                    visible: !row.perm.fan
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: badge.implicitWidth + 16; height: badge.implicitHeight + 6; radius: height / 2
                                    color: Qt.rgba(Design.tint(row.perm.tint).r, Design.tint(row.perm.tint).g, Design.tint(row.perm.tint).b, 0.15)
                                    PaneText { id: badge; anchors.centerIn: parent; text: row.perm.badge; color: Design.textTint(row.perm.tint); font.pixelSize: Design.smallFontSize; font.bold: true }
                                }
                                PaneText { visible: row.perm.fan; anchors.verticalCenter: parent.verticalCenter; text: row.perm.badge; secondary: true; font.pixelSize: Design.smallFontSize }
                                PaneButton {
                                    visible: row.perm.revoke
                                    text: Tr.L("Thu hồi")
                                    onClicked: row.modelData.catalogue.revoke(row.perm.id)
                                }
                                PaneButton {
                                    visible: row.perm.button !== ""
                                    prominent: true
                                    text: row.perm.button
                                    onClicked: row.modelData.pane.act(row.perm.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    PaneText { visible: pane.catalogue.hint !== ""; width: pane.width; text: pane.catalogue.hint; color: Design.orangeText }
    Row {
        spacing: 8
        PaneButton { text: Tr.L("Làm mới"); onClicked: pane.catalogue.refresh() }
        PaneText { anchors.verticalCenter: parent.verticalCenter; secondary: true; font.pixelSize: Design.smallFontSize; text: Tr.L("Một số quyền chỉ kiểm tra được khi ứng dụng liên quan đang mở.") }
    }
}
