pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// The open island: header, one card per row of every section, the empty line and the quick bar.
// Taller than the screen allows, the cards scroll; header and quick bar stay in view.
Item {
    id: p
    required property NotchView view
    property size notch: Qt.size(200, 32)
    property bool noCamera: true
    property real maxHeight: 800
    readonly property real topInset: view.island ? 8 : 0
    readonly property real fanRowHeight: fanRow.active ? fanRow.height + Design.panelRowSpacing : 0
    readonly property real fixedHeight: topInset + header.height + Design.panelRowSpacing + fanRowHeight + quick.implicitHeight
                                        + Design.panelBottom + (empty.visible ? empty.height + Design.panelRowSpacing : 0)
    readonly property real cardsHeight: cards.implicitHeight > 0 ? cards.implicitHeight + Design.panelRowSpacing : 0

    implicitWidth: view.panelWidth
    implicitHeight: Math.min(maxHeight, fixedHeight + cardsHeight)

    Item {
        id: header
        objectName: "panelHeader"
        x: Design.panelSide
        y: p.topInset
        width: p.width - 2 * Design.panelSide
        height: p.notch.height
        // Both columns are as wide as the wider of them; a wide left side widens the panel.
        readonly property real column: (width - p.notch.width) / 2
        Binding {
            target: p.view.system
            property: "topLeftWidth"
            value: p.view.meters.length > 0 ? meters.implicitWidth : summary.implicitWidth
        }
        Text {
            id: summary
            objectName: "panelSummary"
            visible: p.view.meters.length === 0
            anchors.verticalCenter: parent.verticalCenter
            width: header.column
            elide: Text.ElideRight
            text: p.view.summary
            textFormat: Text.PlainText
            color: Design.islandGrey
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        Row {
            id: meters
            visible: p.view.meters.length > 0
            spacing: 10
            anchors.verticalCenter: parent.verticalCenter
            // The whole row is the button that opens the system monitor.
            TapHandler { enabled: p.view.metersOpen; onTapped: p.view.openSystemMonitor() }
            Repeater {
                model: p.view.meters
                delegate: Row {
                    id: meter
                    required property var modelData
                    spacing: 5
                    HoverHandler { id: meterHover; cursorShape: p.view.metersOpen ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    IslandTip { hovered: meterHover.hovered; text: meter.modelData.tooltip }
                    Ring {
                        id: meterRing
                        size: Design.meterSize
                        value: meter.modelData.arc
                        tint: meter.modelData.color
                        trackOpacity: 0.14
                        Behavior on value {
                            NumberAnimation { duration: 400; easing.type: Easing.OutCubic }
                        }
                        // Fits inside the ring at every value, with a pixel of room each side of the
                        // figure: three digits ("100" and past it) draw a little closer together.
                        Text {
                            objectName: "meterFigure"
                            anchors.centerIn: parent
                            width: meterRing.size - 2 * meterRing.line - 3
                            horizontalAlignment: Text.AlignHCenter
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 6
                            font.letterSpacing: text.length > 2 ? -0.6 : 0
                            text: meter.modelData.percent
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 8
                            font.bold: true
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: meter.modelData.label
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    HeaderRight {
        visible: p.view.system.right
        system: p.view.system
        x: header.x + header.width - width
        y: header.y
        height: header.height
    }

    // The fans the user opened from the header's fans button.
    Column {
        id: fanRow
        readonly property bool active: p.view.system.fanPanel && p.view.system.fanStore !== null
        x: Design.panelSide
        y: header.y + header.height + Design.panelRowSpacing
        width: p.width - 2 * Design.panelSide
        Repeater {
            model: fanRow.active ? 1 : 0
            delegate: NotchFanPanel {
                width: fanRow.width
                store: p.view.system.fanStore
                accent: p.view.system.accent
            }
        }
    }

    Flickable {
        id: scroller
        x: Design.panelSide
        y: header.y + header.height + Design.panelRowSpacing + p.fanRowHeight
        width: p.width - 2 * Design.panelSide
        height: Math.max(0, p.height - p.fixedHeight)
        contentHeight: cards.implicitHeight
        clip: contentHeight > height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: cards
            width: scroller.width
            spacing: Design.panelRowSpacing
            Repeater {
                model: p.view.cardModel
                delegate: CardLoader {
                    required property var modelData
                    card: modelData
                    view: p.view
                    width: cards.width
                }
            }
        }
    }

    // More cards than fit (a short screen): a thin bar beside them says that the list scrolls and
    // where it stands.
    Rectangle {
        objectName: "panelScrollBar"
        visible: scroller.contentHeight > scroller.height + 1
        x: scroller.x + scroller.width + 5
        y: scroller.y + scroller.visibleArea.yPosition * scroller.height
        width: 3
        height: Math.max(16, scroller.visibleArea.heightRatio * scroller.height)
        radius: 1.5
        color: Design.islandGrey
        opacity: 0.7
    }

    Text {
        id: empty
        visible: p.view.emptyLine
        y: scroller.y + scroller.height + 6
        width: p.width
        height: 28
        horizontalAlignment: Text.AlignHCenter
        text: p.view.tr("Không có gì đang chạy")
        textFormat: Text.PlainText
        color: Design.islandGrey
        font.pixelSize: 12
    }

    QuickBar {
        id: quick
        view: p.view
        x: Design.panelSide
        width: p.width - 2 * Design.panelSide
        y: p.height - Design.panelBottom - implicitHeight
    }
}
