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
        id: header
        property string title
        property string subtitle
        spacing: 6
        PaneText { text: header.title; font.pixelSize: Design.title2Size; font.bold: true }
        PaneText { width: header.width; text: header.subtitle; secondary: true }
    }
    // One page: shown while it is the wizard's page. A page coming in slides from the trailing
    // edge on a spring (response 0.5 s, damping 0.85) while fading in; with `reduced` motion it only
    // fades. The page going out fades.
    component Page: Item {
        id: page
        property bool current
        property bool reduced
        property real travel: 1
        x: 32 + (page.reduced ? 0 : page.width * (1 - page.spring(page.travel)))
        y: 40
        width: parent.width - 64
        height: parent.height - 40 - 10 - 65
        visible: page.current || fade.running
        opacity: page.current ? 1 : 0
        Behavior on opacity { NumberAnimation { id: fade; duration: 200 } }
        onCurrentChanged: if (page.current) slide.restart()
        NumberAnimation { id: slide; target: page; property: "travel"; from: 0; to: 1; duration: 700 }
        // The step response of that spring, `t` running from 0 to 1 over 0.7 s (settled by then).
        function spring(t) {
            const w = 2 * Math.PI / 0.5
            const z = 0.85
            const wd = w * Math.sqrt(1 - z * z)
            const s = t * 0.7
            return 1 - Math.exp(-z * w * s) * (Math.cos(wd * s) + z * w / wd * Math.sin(wd * s))
        }
    }

    Page {
        reduced: wizard.guide.reducedMotion
        current: wizard.guide.page === 0
        Column {
            width: parent.width
            spacing: 20
            NotchPreview {
                objectName: "welcomePreview"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 360
                accent: wizard.guide.previewAccent
                bars: wizard.guide.barsColour
                iconSize: wizard.guide.iconSize
                running: wizard.guide.running
                buildMark: wizard.guide.buildMark
            }
            PaneText { anchors.horizontalCenter: parent.horizontalCenter; text: Tr.L("Chào mừng đến Quillmaren"); font.pixelSize: Design.title2Size; font.bold: true }
            PaneText { width: parent.width; horizontalAlignment: Text.AlignHCenter; secondary: true; text: Tr.L("Notch hiện những gì đang chạy, và im lặng khi không có gì.") }
            Card {
                width: parent.width
                Row {
                    spacing: 8
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow.up"; size: 14; color: Design.paneText }
                    PaneText { anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Nhìn lên mép trên màn hình: đó là notch của bạn.") }
                }
            }
        }
    }

    Page {
        reduced: wizard.guide.reducedMotion
        current: wizard.guide.page === 1
        Flickable {
            id: modulesScroll
            anchors.fill: parent
            contentHeight: modulesColumn.height
            clip: true
            // What lies below the fold (the fans row on a small window) is announced by a bar that stays.
            // It stands in the page's margin, beside the tiles rather than over their edge.
            ScrollBar.vertical: ScrollBar {
                objectName: "modulesScrollBar"
                parent: modulesScroll.parent
                anchors.top: modulesScroll.top
                anchors.bottom: modulesScroll.bottom
                anchors.left: modulesScroll.right
                anchors.leftMargin: 6
                policy: modulesScroll.contentHeight > modulesScroll.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            Column {
                id: modulesColumn
                width: parent.width
                spacing: 10
                Header { width: modulesColumn.width; title: Tr.L("Hiện gì trên notch"); subtitle: Tr.L("Bấm để bật hoặc tắt. Đổi lại bất cứ lúc nào trong Bảng điều khiển.") }
                ModuleGrid {
                    width: modulesColumn.width
                    columns: 3
                    described: true
                    groups: wizard.guide.moduleGroups
                    onToggled: (id, on) => wizard.guide.setModule(id, on)
                }
                Card {
                    width: modulesColumn.width
                    inset: 8
                    Item {
                        width: parent.width
                        height: 28
                        SymbolIcon { id: fanGlyph; width: 22; anchors.verticalCenter: parent.verticalCenter; name: "fan.fill"; size: 15; color: Design.accentText }
                        PaneText { anchors.left: fanGlyph.right; anchors.leftMargin: 8; anchors.verticalCenter: parent.verticalCenter; text: Tr.L("Quạt & nhiệt độ"); font.weight: Font.DemiBold; font.pixelSize: Design.smallFontSize }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Rectangle {
                                visible: !wizard.guide.fanPresent
                                anchors.verticalCenter: parent.verticalCenter
                                width: fanTag.implicitWidth + 8
                                height: fanTag.implicitHeight + 8
                                radius: height / 2
                                color: Design.cardFill
                                PaneText { id: fanTag; anchors.centerIn: parent; secondary: true; font.pixelSize: 9; text: wizard.guide.fanRequirement }
                            }
                            PaneSwitch {
                                id: fanSwitch
                                objectName: "fanSwitch"
                                anchors.verticalCenter: parent.verticalCenter
                                small: true
                                Accessible.name: Tr.L("Quạt & nhiệt độ")
                                enabled: wizard.guide.fanPresent
                                checked: wizard.guide.fanOn
                                onToggled: { wizard.guide.fanSwitch(fanSwitch.checked); fanSwitch.checked = Qt.binding(() => wizard.guide.fanOn) }
                            }
                        }
                    }
                }
            }
        }
    }

    Page {
        reduced: wizard.guide.reducedMotion
        id: agentsPage
        current: wizard.guide.page === 2
        // The first agent's switch takes the keyboard, so Space flips it.
        onCurrentChanged: if (agentsPage.current && agentRows.count > 0) agentRows.itemAt(0).forceActiveFocus()
        Column {
            id: agentsColumn
            width: parent.width
            spacing: 12
            Header { width: agentsColumn.width; title: Tr.L("Trả lời agent trên notch"); subtitle: Tr.L("Mỗi công tắc thêm một mục vào cấu hình agent và sao lưu bản cũ. Có hiệu lực từ phiên mở sau.") }
            Repeater {
                id: agentRows
                model: Design.rowsOf(wizard.guide.agents.wizardRows, { hooks: wizard.guide.agents, width: agentsColumn.width })
                onItemAdded: (i, item) => { if (i === 0 && agentsPage.current) item.forceActiveFocus() }
                FocusScope {
                    id: agent
                    required property var modelData
                    width: agent.modelData.width
                    height: card.height
                    Card {
                        id: card
                        width: agent.width
                        inset: 10
                        Item {
                            width: parent.width
                            height: 30
                            ItemIcon { id: agentIcon; anchors.verticalCenter: parent.verticalCenter; icon: agent.modelData.d.icon; size: 26 }
                            PaneText { anchors.left: agentIcon.right; anchors.leftMargin: agentIcon.width > 0 ? 12 : 0; anchors.verticalCenter: parent.verticalCenter; text: agent.modelData.d.name; font.weight: Font.Medium }
                            PaneSwitch {
                                id: hookSwitch
                                objectName: "hookSwitch_" + agent.modelData.d.kind
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: Tr.L("Trả lời agent trên notch")
                                focus: true
                                checked: agent.modelData.d.on
                                onToggled: agent.modelData.hooks.setOn(agent.modelData.d.kind, hookSwitch.checked)
                            }
                        }
                    }
                }
            }
            PaneText { visible: wizard.guide.agents.error !== ""; width: agentsColumn.width; color: Design.redText; font.pixelSize: Design.smallFontSize; text: wizard.guide.agents.error }
            PaneText { visible: wizard.guide.agents.terminalHint !== ""; width: agentsColumn.width; color: Design.orangeText; font.pixelSize: Design.smallFontSize; text: wizard.guide.agents.terminalHint }
        }
    }

    Page {
        reduced: wizard.guide.reducedMotion
        current: wizard.guide.page === 3
        Column {
            id: permsColumn
            width: parent.width
            spacing: 12
            Header { width: permsColumn.width; title: Tr.L("Quyền"); subtitle: Tr.L("Chỉ những gì mô-đun đã chọn cần. Có thể bỏ qua.") }
            Card {
                visible: wizard.guide.permissionMessage !== ""
                width: permsColumn.width
                PaneText { text: wizard.guide.permissionMessage; secondary: true }
            }
            // One card a row, as wide as the page, so that descriptions and states show whole in
            // every language.
            Column {
                spacing: 8
                Repeater {
                    model: Design.rowsOf(wizard.guide.permissionCards, { permissions: wizard.guide.permissions, width: permsColumn.width })
                    Card {
                        id: permCard
                        required property var modelData
                        width: permCard.modelData.width
                        inset: 8
                        Item {
                            width: parent.width
                            height: Math.max(36, permText.implicitHeight + 4)
                            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: permCard.modelData.d.symbol; color: Design.textTint(permCard.modelData.d.tint) }
                            Column {
                                id: permText
                                x: 28
                                width: cardTail.x - 36
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 1
                                PaneText { width: parent.width; text: permCard.modelData.d.title; font.bold: true; font.pixelSize: Design.smallFontSize; wrapMode: Text.NoWrap; elide: Text.ElideRight }
                                PaneText { width: parent.width; text: permCard.modelData.d.detail; secondary: true; font.pixelSize: Design.smallFontSize }
                            }
                            Row {
                                id: cardTail
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                SymbolIcon { visible: permCard.modelData.d.granted; anchors.verticalCenter: parent.verticalCenter; name: "checkmark.circle.fill"; color: Design.greenText }
                                PaneText {
                                    visible: permCard.modelData.d.status !== ""
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: permCard.modelData.d.status
                                    secondary: true
                                    font.pixelSize: Design.smallFontSize
                                    wrapMode: Text.NoWrap
                                }
                                PaneButton {
                                    small: true
                                    visible: permCard.modelData.d.button !== ""
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: permCard.modelData.d.button
                                    focusPolicy: Qt.TabFocus
                                    onClicked: permCard.modelData.permissions.request(permCard.modelData.d.id)
                                }
                            }
                        }
                    }
                }
            }
            PaneText { visible: wizard.guide.permissions.hint !== ""; width: permsColumn.width; color: Design.orangeText; text: wizard.guide.permissions.hint }
        }
    }

    Page {
        reduced: wizard.guide.reducedMotion
        current: wizard.guide.page === 4
        Column {
            id: phoneColumn
            width: parent.width
            spacing: 16
            Header { width: phoneColumn.width; title: Tr.L("Điện thoại (tuỳ chọn)"); subtitle: Tr.L("Ghép điện thoại để trả lời agent từ màn hình khoá khi rời máy tính.") }
            PaneButton { text: Tr.L("Mở Ghép nối"); focusPolicy: Qt.TabFocus; onClicked: wizard.guide.openPhone() }
        }
    }

    Page {
        reduced: wizard.guide.reducedMotion
        current: wizard.guide.page === 5
        Column {
            id: readyColumn
            width: parent.width
            spacing: 12
            Header { width: readyColumn.width; title: Tr.L("Sẵn sàng rồi"); subtitle: Tr.L("Ba điều cần nhớ:") }
            Repeater {
                model: [
                    { symbols: ["cursorarrow.rays"], title: Tr.L("Mở notch"), detail: Tr.L("Trỏ chuột vào notch ở mép trên màn hình."), width: readyColumn.width },
                    { symbols: ["gearshape", "power"], title: Tr.L("Bảng điều khiển"), detail: Tr.L("Nút Bảng điều khiển và Thoát ở góc dưới bên phải khi notch mở."), width: readyColumn.width },
                    { symbols: ["menubar.rectangle"], title: Tr.L("Biểu tượng trên thanh menu"), detail: Tr.L("Biểu tượng trên thanh menu cũng mở Bảng điều khiển khi được bật."), width: readyColumn.width }
                ]
                Card {
                    id: reminder
                    required property var modelData
                    width: reminder.modelData.width
                    Row {
                        spacing: 12
                        Row {
                            spacing: 4
                            Repeater {
                                model: reminder.modelData.symbols
                                Rectangle {
                                    id: bubble
                                    required property string modelData
                                    width: 32; height: 32; radius: 16
                                    color: Qt.rgba(0.04, 0.52, 1, 0.15)
                                    SymbolIcon { anchors.centerIn: parent; name: bubble.modelData; size: 15; color: Design.accentText }
                                }
                            }
                        }
                        Column {
                            spacing: 2
                            anchors.verticalCenter: parent.verticalCenter
                            PaneText { text: reminder.modelData.title; font.bold: true }
                            PaneText { text: reminder.modelData.detail; secondary: true; font.pixelSize: Design.smallFontSize }
                        }
                    }
                }
            }
        }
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
                model: Array.from({ length: wizard.guide.lastPage + 1 }, (_, i) => i === wizard.guide.page)
                Rectangle {
                    id: dot
                    required property bool modelData
                    anchors.verticalCenter: parent.verticalCenter
                    width: dot.modelData ? 18 : 7
                    height: 7
                    radius: 3.5
                    color: dot.modelData ? Design.accent : Qt.rgba(0.5, 0.5, 0.5, 0.3)
                }
            }
            PaneText { leftPadding: 6; text: wizard.guide.stepText; secondary: true; font.pixelSize: Design.smallFontSize }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            // Reached with Tab but not taken by a click, so that Return and Space keep going to
            // the page. The buttons hold their places from step to step: Back keeps its room while
            // it is not offered, the main button a common width.
            PaneButton { objectName: "skipButton"; visible: wizard.guide.page < wizard.guide.lastPage; flat: true; text: Tr.L("Bỏ qua"); focusPolicy: Qt.TabFocus; onClicked: wizard.guide.skip() }
            PaneButton { objectName: "backButton"; opacity: wizard.guide.showBack ? 1 : 0; enabled: wizard.guide.showBack; text: Tr.L("Quay lại"); focusPolicy: Qt.TabFocus; onClicked: wizard.guide.back() }
            PaneButton { objectName: "primaryButton"; width: Math.max(implicitWidth, 120); prominent: true; text: wizard.guide.primaryText; focusPolicy: Qt.TabFocus; onClicked: wizard.guide.primary() }
        }
    }
}
