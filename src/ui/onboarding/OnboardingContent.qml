import QtQuick
import QtQuick.Controls
import Quillmaren

// The wizard's page above its footer of progress dots and buttons.
FocusScope {
    id: wizard
    required property OnboardingView guide
    focus: true

    Shortcut { sequences: ["Return", "Enter"]; onActivated: wizard.guide.primary() }
    Shortcut { sequence: "Escape"; onActivated: wizard.guide.skip() }

    component Header: Column {
        property string title
        property string subtitle
        spacing: 6
        width: parent ? parent.width : 0
        PaneText { text: parent.title; font.pixelSize: Design.title2Size; font.bold: true }
        PaneText { width: parent.width; text: parent.subtitle; secondary: true }
    }

    Loader {
        id: page
        objectName: "wizardPage"
        x: 32
        y: 40
        width: parent.width - 64
        height: parent.height - 40 - 10 - footer.height - 1
        focus: true
        sourceComponent: [welcome, modules, agents, permissions, phone, ready][Math.min(wizard.guide.page, 5)]
        onLoaded: { item.opacity = 0; fade.restart() }
        NumberAnimation { id: fade; target: page.item; property: "opacity"; from: 0; to: 1; duration: 200 }
    }

    Rectangle { y: footer.y - 1; width: parent.width; height: 1; color: Design.divider }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 64
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Repeater {
                model: wizard.guide.lastPage + 1
                Rectangle {
                    required property int index
                    anchors.verticalCenter: parent.verticalCenter
                    width: index === wizard.guide.page ? 18 : 7
                    height: 7
                    radius: 3.5
                    color: index === wizard.guide.page ? Design.accent : Qt.rgba(0.5, 0.5, 0.5, 0.3)
                }
            }
            PaneText { leftPadding: 6; text: wizard.guide.stepText; secondary: true; font.pixelSize: Design.smallFontSize }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Button { flat: true; text: Tr.L("Bỏ qua"); focusPolicy: Qt.NoFocus; onClicked: wizard.guide.skip() }
            Button { visible: wizard.guide.showBack; text: Tr.L("Quay lại"); focusPolicy: Qt.NoFocus; onClicked: wizard.guide.back() }
            Button { objectName: "primaryButton"; highlighted: true; text: wizard.guide.primaryText; focusPolicy: Qt.NoFocus; onClicked: wizard.guide.primary() }
        }
    }

    Component {
        id: welcome
        Column {
            spacing: 20
            NotchPreview { anchors.horizontalCenter: parent.horizontalCenter; width: 360 }
            PaneText { anchors.horizontalCenter: parent.horizontalCenter; text: Tr.L("Chào mừng đến Quillmaren"); font.pixelSize: Design.title2Size; font.bold: true }
            PaneText { width: parent.width; horizontalAlignment: Text.AlignHCenter; secondary: true; text: Tr.L("Notch hiện những gì đang chạy, và im lặng khi không có gì.") }
            Card {
                width: parent.width
                Row {
                    spacing: 8
                    PaneText { text: "↑"; font.bold: true }
                    PaneText { text: Tr.L("Nhìn lên mép trên màn hình: đó là notch của bạn.") }
                }
            }
        }
    }

    Component {
        id: modules
        Flickable {
            contentHeight: modulesColumn.height
            clip: true
            Column {
                id: modulesColumn
                width: parent.width
                spacing: 10
                Header { title: Tr.L("Hiện gì trên notch"); subtitle: Tr.L("Bấm để bật hoặc tắt. Đổi lại bất cứ lúc nào trong Bảng điều khiển.") }
                ModuleGrid {
                    width: parent.width
                    columns: 3
                    groups: wizard.guide.moduleGroups
                    onToggled: (id, on) => wizard.guide.setModule(id, on)
                }
                Card {
                    width: parent.width
                    inset: 8
                    Item {
                        width: parent.width
                        height: 28
                        PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Quạt & nhiệt độ"); font.bold: true; font.pixelSize: Design.smallFontSize }
                        Switch {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            scale: 0.75
                            enabled: wizard.guide.fanPresent
                            checked: false
                            onToggled: { wizard.guide.fanSwitch(checked); checked = false }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: agents
        Column {
            spacing: 12
            Header { title: Tr.L("Trả lời agent trên notch"); subtitle: Tr.L("Mỗi công tắc thêm một mục vào cấu hình agent và sao lưu bản cũ. Có hiệu lực từ phiên mở sau.") }
            Repeater {
                model: wizard.guide.agents.wizardRows
                Card {
                    required property var modelData
                    required property int index
                    width: parent.width
                    inset: 10
                    Item {
                        width: parent.width
                        height: 30
                        PaneText { anchors.verticalCenter: parent.verticalCenter; text: modelData.name; font.weight: Font.Medium }
                        Switch {
                            objectName: "hookSwitch_" + modelData.kind
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: Tr.L("Trả lời agent trên notch")
                            // The first agent's switch takes the keyboard, so Space flips it.
                            focus: index === 0
                            checked: modelData.on
                            onToggled: wizard.guide.agents.setOn(modelData.kind, checked)
                            Component.onCompleted: if (index === 0) forceActiveFocus()
                        }
                    }
                }
            }
            PaneText { visible: wizard.guide.agents.error !== ""; width: parent.width; color: Design.red; font.pixelSize: Design.smallFontSize; text: wizard.guide.agents.error }
            PaneText { visible: wizard.guide.agents.terminalHint !== ""; width: parent.width; color: Design.orange; font.pixelSize: Design.smallFontSize; text: wizard.guide.agents.terminalHint }
        }
    }

    Component {
        id: permissions
        Column {
            spacing: 12
            Header { title: Tr.L("Quyền"); subtitle: Tr.L("Chỉ những gì mô-đun đã chọn cần. Có thể bỏ qua.") }
            Card {
                visible: wizard.guide.permissionMessage !== ""
                width: parent.width
                PaneText { text: wizard.guide.permissionMessage; secondary: true }
            }
            Grid {
                columns: 2
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    model: wizard.guide.permissionCards
                    Card {
                        required property var modelData
                        width: (parent.parent.width - 8) / 2
                        inset: 8
                        Item {
                            width: parent.width
                            height: 36
                            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.symbol; color: Design.tint(modelData.tint) }
                            Column {
                                x: 28
                                width: parent.width - 130
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 1
                                PaneText { text: modelData.title; font.bold: true; font.pixelSize: Design.smallFontSize; wrapMode: Text.NoWrap }
                                PaneText { width: parent.width; text: modelData.detail; secondary: true; font.pixelSize: 10; wrapMode: Text.NoWrap; elide: Text.ElideRight }
                            }
                            PaneText { visible: modelData.granted; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: "✓"; color: Design.green; font.bold: true }
                            PaneText { visible: modelData.status !== ""; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: modelData.status; secondary: true; font.pixelSize: Design.smallFontSize }
                            Button {
                                visible: modelData.button !== ""
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.button
                                focusPolicy: Qt.NoFocus
                                onClicked: wizard.guide.permissions.request(modelData.id)
                            }
                        }
                    }
                }
            }
            PaneText { visible: wizard.guide.permissions.hint !== ""; width: parent.width; color: Design.orange; text: wizard.guide.permissions.hint }
        }
    }

    Component {
        id: phone
        Column {
            spacing: 16
            Header { title: Tr.L("Điện thoại (tuỳ chọn)"); subtitle: Tr.L("Ghép điện thoại để trả lời agent từ màn hình khoá khi rời máy tính.") }
            Button { text: Tr.L("Mở Ghép nối"); focusPolicy: Qt.NoFocus; onClicked: wizard.guide.openPhone() }
        }
    }

    Component {
        id: ready
        Column {
            spacing: 12
            Header { title: Tr.L("Sẵn sàng rồi"); subtitle: Tr.L("Ba điều cần nhớ:") }
            Repeater {
                model: [
                    { symbols: ["cursorarrow.rays"], title: Tr.L("Mở notch"), detail: Tr.L("Trỏ chuột vào notch ở mép trên màn hình.") },
                    { symbols: ["gearshape", "power"], title: Tr.L("Bảng điều khiển"), detail: Tr.L("Nút Bảng điều khiển và Thoát ở góc dưới bên phải khi notch mở.") },
                    { symbols: ["menubar.rectangle"], title: Tr.L("Biểu tượng trên thanh menu"), detail: Tr.L("Biểu tượng trên thanh menu cũng mở Bảng điều khiển khi được bật.") }
                ]
                Card {
                    required property var modelData
                    width: parent.width
                    Row {
                        spacing: 12
                        Row {
                            spacing: 4
                            Repeater {
                                model: modelData.symbols
                                Rectangle {
                                    required property string modelData
                                    width: 32; height: 32; radius: 16
                                    color: Qt.rgba(0.04, 0.52, 1, 0.15)
                                    SymbolIcon { anchors.centerIn: parent; name: modelData; size: 15; color: Design.accent }
                                }
                            }
                        }
                        Column {
                            spacing: 2
                            anchors.verticalCenter: parent.verticalCenter
                            PaneText { text: modelData.title; font.bold: true }
                            PaneText { text: modelData.detail; secondary: true; font.pixelSize: Design.smallFontSize }
                        }
                    }
                }
            }
        }
    }
}
