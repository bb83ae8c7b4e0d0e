import QtQuick
import Quillmaren

// Loaded components take this file's values; lint cannot follow a component's scope.
// qmllint disable unqualified

// What the island shows, in its fixed order: the open panel, a volume or brightness level, the
// toast, the chips, or a clear tap target. Reports the size it needs for the collapsed and the
// open state.
Item {
    id: c
    required property NotchView view
    property size notch: Qt.size(200, 32)
    property bool noCamera: true
    property real maxHeight: 800
    readonly property bool expanded: view.expanded
    readonly property bool showLevel: !expanded && view.level !== undefined && view.level !== null
    readonly property bool showToast: !expanded && !showLevel && view.inlineToast
    readonly property bool showWings: !expanded && !showLevel && !showToast && view.hasCollapsed
    readonly property bool showCard: !expanded && view.cardToast

    // The closed part drawn inside the outline, and the card hanging below it.
    readonly property size closedOutline: showLevel ? Qt.size(level.item ? (level.item as Item).implicitWidth : notch.width, notch.height)
        : showToast ? Qt.size(toast.item ? (toast.item as Item).implicitWidth : notch.width,
                               toast.item ? (toast.item as Item).implicitHeight : notch.height)
        : showWings ? Qt.size(wings.item ? (wings.item as Item).implicitWidth : notch.width, notch.height)
        : Qt.size(Math.max(notch.width, 160), notch.height)
    readonly property size openOutline: Qt.size(panel.item ? (panel.item as Item).implicitWidth : 480,
                                                 panel.item ? (panel.item as Item).implicitHeight : 180)
    readonly property real cardHeight: showCard && card.item ? (card.item as Item).implicitHeight + Design.toastCardGap : 0

    // Loaded by file name, so that the open panel and every card are compiled when it first opens,
    // not with the closed island.
    Loader {
        id: panel
        active: panelMotion.present
        enabled: c.expanded
        // A leaving state keeps its own width, centred, while the new one takes the island's.
        width: c.expanded || !item ? c.width : (item as Item).implicitWidth
        x: (c.width - width) / 2
        height: c.openOutline.height
        Component.onCompleted: setSource("ExpandedPanel.qml", { view: c.view })
    }
    Binding { target: panel.item; property: "notch"; value: c.notch; when: panel.item !== null }
    Binding { target: panel.item; property: "noCamera"; value: c.noCamera; when: panel.item !== null }
    Binding { target: panel.item; property: "maxHeight"; value: c.maxHeight; when: panel.item !== null }
    Loader {
        id: level
        active: levelMotion.present
        width: c.showLevel || !item ? c.width : (item as Item).implicitWidth
        x: (c.width - width) / 2
        height: c.notch.height
        sourceComponent: LevelIndicator { level: c.view.heldLevel; notch: c.notch; noCamera: c.noCamera }
    }
    Loader {
        id: toast
        objectName: "inlineToast"
        active: toastMotion.present
        enabled: c.showToast
        width: c.showToast || !item ? c.width : (item as Item).implicitWidth
        x: (c.width - width) / 2
        height: item ? (item as Item).implicitHeight : 0
        sourceComponent: ToastInline { toast: c.view.heldToast; view: c.view; notch: c.notch; noCamera: c.noCamera }
    }
    // An idle island draws no chips; their rings would bring in the shapes module at start.
    Loader {
        id: wings
        objectName: "wings"
        active: wingsMotion.present
        enabled: c.showWings
        width: c.showWings || !item ? c.width : (item as Item).implicitWidth
        x: (c.width - width) / 2
        height: c.notch.height
        Component.onCompleted: setSource("Wings.qml", { view: c.view, notch: c.notch, noCamera: c.noCamera })
    }
    Binding { target: wings.item; property: "notch"; value: c.notch; when: wings.item !== null }
    Binding { target: wings.item; property: "noCamera"; value: c.noCamera; when: wings.item !== null }
    // Each state enters and leaves with the liquid transition; the card toast also slides down
    // from under the notch and back up.
    Liquid { id: panelMotion; target: panel; shown: c.expanded; motion: c.view.motion }
    Liquid { id: levelMotion; target: level; shown: c.showLevel; motion: c.view.motion }
    Liquid { id: toastMotion; target: toast; shown: c.showToast; motion: c.view.motion }
    Liquid { id: wingsMotion; target: wings; shown: c.showWings; motion: c.view.motion }
    Liquid { id: cardMotion; target: card; shown: c.showCard; motion: c.view.motion; fromY: -12 }
    Loader {
        id: card
        active: cardMotion.present
        enabled: c.showCard
        x: (c.width - Design.toastCardWidth) / 2
        y: c.closedOutline.height + Design.toastCardGap
        sourceComponent: ToastCard {
            toast: c.view.heldToast
            view: c.view
            useGradient: c.view.cardGradient
            gradientStart: c.view.cardGradientStart
            gradientEnd: c.view.cardGradientEnd
        }
    }
}
