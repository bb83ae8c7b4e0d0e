pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmaren

// The badge editor as a sheet: previews, the sidebar of content kinds, the page of the shown kind,
// the style bar and the footer. Every change is written through the editor at once.
Popup {
    id: sheet
    property BadgeEditing editor: null
    readonly property BadgeEditing e: editor
    signal openPane(string pane)
    modal: true
    // The sheet takes the keyboard as it opens, so that Escape closes it at once.
    focus: true
    visible: editor !== null
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(680, parent ? parent.width - 10 : 680)
    height: Math.min(560, parent ? parent.height - 10 : 560)
    padding: 0
    closePolicy: Popup.CloseOnEscape
    onClosed: if (editor) editor.done()
    background: Rectangle { color: Design.paneBackground; radius: 12; border.color: Design.divider }
    Connections {
        target: sheet.editor
        function onOpenPane(pane) { sheet.openPane(pane) }
    }

    // The body exists only while there is an editor, so its bindings never read a missing one. A
    // repeater of at most one rather than a Loader: Qt 6.4's Loader refuses the components of a file
    // whose components are bound.
    Repeater {
        model: sheet.editor !== null ? 1 : 0
        delegate: body
    }
    Component {
        id: body
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        // Header: large preview, titles, the badge as it sits on the island.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 14
            Rectangle {
                width: 64; height: 56; radius: 12; color: "black"
                BadgeItem { anchors.centerIn: parent; badge: sheet.e ? sheet.e.large : ({}); size: 40 }
            }
            Column {
                spacing: 3
                PaneText { text: sheet.e ? sheet.e.title : ""; font.pixelSize: Design.titleFontSize; font.weight: Font.DemiBold }
                PaneText { visible: text !== ""; text: sheet.e ? sheet.e.subtitle : ""; secondary: true }
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "onNotch"
                implicitWidth: notchRow.implicitWidth + 24
                height: 30
                color: "black"
                // The island's pill.
                radius: height / 2
                ToolTip.visible: notchHover.hovered
                ToolTip.text: sheet.e ? sheet.e.notchTip : ""
                HoverHandler { id: notchHover }
                Row {
                    id: notchRow
                    anchors.centerIn: parent
                    spacing: 8
                    BadgeItem { anchors.verticalCenter: parent.verticalCenter; badge: sheet.e ? sheet.e.onNotch : ({}); size: sheet.e ? sheet.e.notchSize : 16 }
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 46; height: 6; radius: 3; color: Qt.rgba(1, 1, 1, 0.12) }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Design.divider }
        // Middle: sidebar and the shown page.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            Column {
                Layout.preferredWidth: 180
                Layout.fillHeight: true
                Layout.margins: 10
                spacing: 4
                Repeater {
                    model: sheet.e ? sheet.e.kinds : []
                    delegate: AbstractButton {
                        id: kind
                        required property var modelData
                        objectName: "kind-" + modelData.kind
                        width: 160
                        onClicked: sheet.e.open(kind.modelData.kind)
                        contentItem: Row {
                            spacing: 10
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 8
                            bottomPadding: 8
                            Item {
                                width: 22; height: 22
                                anchors.verticalCenter: parent.verticalCenter
                                SymbolIcon { anchors.centerIn: parent; name: kind.modelData.symbol; size: 15; color: kind.modelData.selected ? "white" : Design.paneText }
                            }
                            Column {
                                spacing: 1
                                width: 108
                                PaneText { text: kind.modelData.title; font.weight: Font.Medium; color: kind.modelData.selected ? "white" : Design.paneText }
                                PaneText {
                                    width: parent.width
                                    text: kind.modelData.hint
                                    font.pixelSize: 10
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    color: kind.modelData.selected ? "white" : Design.paneSecondary
                                }
                            }
                        }
                        background: Rectangle { radius: 8; color: kind.modelData.selected ? Design.accent : "transparent" }
                    }
                }
            }
            Rectangle { Layout.fillHeight: true; width: 1; color: Design.divider }
            Item {
                id: area
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property string page: sheet.e ? sheet.e.page : ""
                SymbolPickerView {
                    visible: area.page === "symbol"
                    x: 14; y: 14
                    width: area.width - 28
                    height: area.height - 28
                    model: sheet.e ? sheet.e.picker : null
                }
                TextPage { e: sheet.e; visible: area.page === "text"; x: 14; y: 14; width: area.width - 28 }
                DropZone { e: sheet.e; visible: area.page === "image"; x: 14; y: 14; width: area.width - 28; height: area.height - 28 }
                MotionPage { e: sheet.e; visible: area.page === "motion"; x: 14; y: 14; width: area.width - 28; height: area.height - 28 }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Design.divider }
        // Style bar.
        GridLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            columns: 2
            columnSpacing: 12
            rowSpacing: 10
            PaneText { text: Tr.L("Hình dạng"); secondary: true; Layout.alignment: Qt.AlignRight | Qt.AlignVCenter }
            RowLayout {
                spacing: 12
                Row {
                    PaneButton { objectName: "shapeRound"; symbol: "circle"; text: Tr.L("Tròn"); checkable: true; checked: sheet.e && !sheet.e.rounded; onClicked: sheet.e.setRounded(false) }
                    PaneButton { objectName: "shapeSquare"; symbol: "square"; text: Tr.L("Vuông"); checkable: true; checked: sheet.e && sheet.e.rounded; onClicked: sheet.e.setRounded(true) }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
                PaneText { text: Tr.L("Viền"); secondary: true }
                PaneSwitch { objectName: "borderSwitch"; checked: sheet.e && sheet.e.border; onToggled: sheet.e.setBorder(checked) }
            }
            PaneText { text: Tr.L("Nền"); secondary: true; Layout.alignment: Qt.AlignRight | Qt.AlignVCenter }
            Row {
                spacing: 4
                Swatch { objectName: "fillNone"; none: true; help: Tr.L("Không nền"); marked: sheet.e && sheet.e.fillNone; onClicked: sheet.e.setPlain() }
                Repeater {
                    model: sheet.e ? sheet.e.fill : []
                    delegate: Swatch {
                        required property var modelData
                        fill: modelData.hex
                        help: modelData.hex
                        marked: modelData.marked
                        onClicked: sheet.e.setFill(modelData.hex)
                    }
                }
                Swatch { objectName: "fillCustom"; rainbow: true; help: Tr.L("Màu khác"); marked: sheet.e && sheet.e.fillCustom; onClicked: sheet.e.customColour("fill") }
            }
            PaneText { visible: sheet.e && sheet.e.paintsInk; text: sheet.e ? sheet.e.inkTitle : ""; secondary: true; Layout.alignment: Qt.AlignRight | Qt.AlignVCenter }
            Row {
                visible: sheet.e && sheet.e.paintsInk
                spacing: 4
                Repeater {
                    model: sheet.e ? sheet.e.ink : []
                    delegate: Swatch {
                        required property var modelData
                        fill: modelData.hex
                        help: modelData.hex
                        marked: modelData.marked
                        onClicked: sheet.e.setInk(modelData.hex)
                    }
                }
                Swatch { objectName: "inkCustom"; rainbow: true; help: Tr.L("Màu khác"); marked: sheet.e && sheet.e.inkCustom; onClicked: sheet.e.customColour("ink") }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Design.divider }
        // Footer.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            PaneButton {
                objectName: "deleteBadge"
                visible: sheet.e && sheet.e.canDelete
                text: Tr.L("Xoá biểu tượng")
                symbol: "trash"
                destructive: true
                onClicked: sheet.e.remove()
            }
            PaneButton { objectName: "resetBadge"; visible: sheet.e && sheet.e.canReset; text: Tr.L("Dùng biểu tượng mặc định"); onClicked: sheet.e.reset() }
            Item { Layout.fillWidth: true }
            PaneButton {
                objectName: "doneBadge"
                text: Tr.L("Xong")
                prominent: true
                onClicked: sheet.e.done()
            }
        }
    }
    }
    Shortcut { sequences: ["Return", "Enter"]; enabled: sheet.visible; onActivated: if (sheet.e) sheet.e.done() }

    // The text page: a field of at most eight characters, the emoji button and the quick picks.
    component TextPage: Column {
        id: pg
        required property BadgeEditing e
        spacing: 14
        Row {
            spacing: 8
            TextField {
                id: field
                objectName: "badgeText"
                width: 220
                font.pixelSize: 18
                placeholderText: Tr.L("Gõ tối đa 8 ký tự")
                text: pg.e ? pg.e.text : ""
                onTextEdited: { pg.e.useText(text); if (text !== pg.e.text) text = pg.e.text }
            }
            PaneButton { text: Tr.L("Emoji"); symbol: "face.smiling"; onClicked: emojiPop.open() }
        }
        PaneText { text: Tr.L("Chọn nhanh"); secondary: true; font.pixelSize: Design.smallFontSize }
        Grid {
            columns: 8
            spacing: 8
            Repeater {
                model: pg.e ? pg.e.emoji : []
                delegate: AbstractButton {
                    id: pick
                    required property var modelData
                    width: (pg.width - 7 * 8) / 8
                    height: 40
                    onClicked: pg.e.useText(pick.modelData.text)
                    contentItem: Text { text: pick.modelData.text; font.pixelSize: 22; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; textFormat: Text.PlainText }
                    background: Rectangle { radius: 8; color: pick.modelData.marked ? Qt.rgba(Design.accent.r, Design.accent.g, Design.accent.b, 0.4) : Qt.rgba(0.5, 0.5, 0.5, 0.06) }
                }
            }
        }
        // The character palette of ours: the quick picks and more, inserted at the cursor.
        Popup {
            id: emojiPop
            width: 8 * 36 + 16
            padding: 8
            Grid {
                columns: 8
                Repeater {
                    model: ["😀", "😎", "🥳", "😺", "👍", "🙌", "👀", "💯", "🎉", "❤️", "⭐", "🌈", "🍕", "🎮", "📦", "🔔"]
                    delegate: AbstractButton {
                        id: emoji
                        required property string modelData
                        width: 36; height: 36
                        contentItem: Text { text: emoji.modelData; font.pixelSize: 20; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; textFormat: Text.PlainText }
                        onClicked: { field.insert(field.cursorPosition, emoji.modelData); pg.e.useText(field.text); emojiPop.close() }
                    }
                }
            }
        }
    }

    // The picture page: preview or placeholder, the instruction, the picker button and a note.
    component DropZone: Item {
        id: pg
        required property BadgeEditing e
        // Stroked inside its edge with a 5 pt dash and a 5 pt gap.
        Canvas {
            id: zoneEdge
            anchors.fill: parent
            readonly property bool lit: pg.e !== null && pg.e.dropping
            onLitChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const w = zoneEdge.lit ? 2 : 1
                ctx.lineWidth = w
                ctx.setLineDash([5 / w, 5 / w])
                ctx.strokeStyle = zoneEdge.lit ? Design.accent : Qt.rgba(0.6, 0.6, 0.65, 0.4)
                ctx.beginPath()
                ctx.roundedRect(w / 2, w / 2, width - w, height - w, 14, 14)
                ctx.stroke()
            }
        }
        DropArea {
            anchors.fill: parent
            onEntered: drag => { pg.e.dropping = true; drag.accept(Qt.CopyAction) }
            onExited: pg.e.dropping = false
            onDropped: drop => { pg.e.dropping = false; if (drop.hasUrls) pg.e.usePictureFile(drop.urls[0].toString()); drop.accept(Qt.CopyAction) }
        }
        Column {
            anchors.centerIn: parent
            spacing: 12
            width: parent.width - 20
            // The picture fitted into 120 pt, clipped to a rounded rectangle of radius 10.
            Canvas {
                id: picture
                objectName: "picturePreview"
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property string src: pg.e ? pg.e.preview : ""
                property string loaded: ""
                visible: src !== ""
                width: 120
                height: visible ? 120 : 0
                onSrcChanged: {
                    // The same path may hold a new picture: read it again.
                    if (loaded !== "") unloadImage(loaded)
                    loaded = src
                    if (src !== "") loadImage(src)
                    requestPaint()
                }
                onImageLoaded: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    if (src === "" || !isImageLoaded(src)) return
                    const data = ctx.createImageData(src)
                    if (!data || data.width <= 0 || data.height <= 0) return
                    const scale = Math.min(width / data.width, height / data.height)
                    const w = data.width * scale, h = data.height * scale
                    const x = (width - w) / 2, y = (height - h) / 2
                    ctx.beginPath()
                    ctx.roundedRect(x, y, w, h, 10, 10)
                    ctx.clip()
                    ctx.drawImage(src, x, y, w, h)
                }
            }
            SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; visible: !pg.e || pg.e.preview === ""; name: "photo.badge.plus"; size: 40; color: Design.paneSecondary }
            PaneText { anchors.horizontalCenter: parent.horizontalCenter; objectName: "dropText"; text: pg.e ? pg.e.dropText : ""; secondary: true }
            PaneButton { anchors.horizontalCenter: parent.horizontalCenter; text: Tr.L("Chọn ảnh…"); onClicked: pg.e.pickPicture() }
            PaneText { anchors.horizontalCenter: parent.horizontalCenter; visible: text !== ""; text: pg.e ? pg.e.problem : ""; color: Design.redText; font.pixelSize: Design.smallFontSize }
            PaneText { anchors.horizontalCenter: parent.horizontalCenter; text: Tr.L("PNG, JPG… Ảnh vuông trông đẹp nhất."); secondary: true; font.pixelSize: Design.smallFontSize }
        }
    }

    // The motion page: sprite categories and "Kho", the sprite tiles, and the user's own GIF or sheet.
    component MotionPage: Column {
        id: pg
        required property BadgeEditing e
        spacing: 10
        Row {
            spacing: 8
            Row {
                Repeater {
                    model: pg.e ? pg.e.motionCategories : []
                    delegate: PaneButton {
                        required property var modelData
                        text: modelData.title
                        checkable: true
                        checked: pg.e && pg.e.motionCategory === modelData.value
                        onClicked: pg.e.motionCategory = modelData.value
                    }
                }
            }
            PaneButton {
                objectName: "openStore"
                text: Tr.L("Kho")
                symbol: "sparkles.rectangle.stack"
                ToolTip.visible: hovered
                ToolTip.text: Tr.L("Mở Kho biểu tượng")
                onClicked: pg.e.openStore()
            }
        }
        GridView {
            id: sprites
            width: pg.width
            height: pg.height - y - ownRow.height - pg.spacing
            clip: true
            cellWidth: Math.max(82, Math.floor(width / Math.max(1, Math.floor(width / 82))))
            cellHeight: 78
            model: pg.e ? pg.e.sprites : []
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: AbstractButton {
                id: tile
                required property var modelData
                width: sprites.cellWidth - 8
                height: 70
                onClicked: pg.e.useSprite(tile.modelData.id)
                contentItem: Column {
                    spacing: 4
                    topPadding: 8
                    Item {
                        width: tile.width; height: 40
                        BadgeItem { anchors.centerIn: parent; badge: tile.modelData.art; size: 36 }
                    }
                    Text { width: tile.width; horizontalAlignment: Text.AlignHCenter; text: tile.modelData.name; color: Qt.rgba(1, 1, 1, 0.85); font.pixelSize: 10; elide: Text.ElideRight; textFormat: Text.PlainText }
                }
                background: Rectangle {
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.75)
                    border.width: tile.modelData.marked ? 2.5 : 0
                    border.color: Design.accent
                }
            }
        }
        RowLayout {
            id: ownRow
            width: pg.width
            PaneButton { text: Tr.L("GIF hoặc spritesheet của bạn…"); symbol: "film.stack"; onClicked: pg.e.pickAnimation() }
            Item { Layout.fillWidth: true }
            SpinBox {
                objectName: "frameStepper"
                visible: pg.e && pg.e.showStepper
                from: 1; to: 120
                value: pg.e ? pg.e.frames : 1
                textFromValue: v => Tr.L("{0} khung", String(v))
                onValueModified: pg.e.setFrames(value)
            }
            Slider {
                objectName: "fpsSlider"
                visible: pg.e && pg.e.showStepper
                implicitWidth: 90
                from: 1; to: 30
                value: pg.e ? pg.e.fps : 10
                onMoved: pg.e.setFps(value)
            }
            PaneText { visible: pg.e && pg.e.showStepper; text: pg.e ? pg.e.rateText : ""; secondary: true; font.family: "monospace" }
        }
    }
}
