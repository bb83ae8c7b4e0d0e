import QtQuick
import Quillmaren

// Loaded components take this file's values; lint cannot follow a component's scope.
// qmllint disable unqualified

// The collapsed island's chips: one pill without a camera housing, two wings around it otherwise.
Item {
    id: w
    required property NotchView view
    property bool noCamera: true
    property size notch: Qt.size(200, 32)
    property int iconSize: view ? view.iconSize : 16
    readonly property bool hasSingle: view && view.single !== undefined && view.single !== null
    readonly property bool leftHas: hasSingle || (view && (view.leftModel.count > 0 || view.leftExtras.length > 0))
    readonly property bool rightHas: (view && (view.rightModel.count > 0 || view.rightExtras.length > 0))
                                     || (hasSingle && view.single.kind !== "sensor")
    readonly property real inset: view && view.island ? Math.max(6, (notch.height - iconSize) / 2) : Design.wingInset
    readonly property real slot: Math.max(Design.wingMinimum, leftWing.implicitWidth, rightWing.implicitWidth)
    // Chips and extras that leave keep their place but take no room (a Row skips items of no
    // width), so the others slide over while they squeeze back into the housing.
    readonly property var slide: IslandMotion.liquid(view ? view.motion : "bouncy")

    implicitHeight: notch.height
    implicitWidth: noCamera
        ? 2 * inset + (leftHas ? leftWing.implicitWidth : 0) + (rightHas ? rightWing.implicitWidth : 0)
          + (leftHas && rightHas ? (hasSingle ? 5 : Design.wingSpacing) : 0)
        : 2 * Design.wingInset + 2 * slot + notch.width

    Row {
        id: leftWing
        spacing: Design.wingSpacing
        anchors.verticalCenter: parent.verticalCenter
        x: w.noCamera ? w.inset : Design.wingInset
        move: Transition {
            NumberAnimation { property: "x"; duration: w.slide.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: w.slide.curve }
        }
        Repeater {
            model: w.view.leftExtrasModel
            delegate: ExtraItem {
                id: le
                required property var modelData
                required property bool leaving
                extra: modelData
                size: w.iconSize
                enabled: !leaving
                width: leaving ? 0 : implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                Liquid { target: le; shown: !le.leaving; motion: w.view.motion; housingEdge: "trailing" }
            }
        }
        WingHalf { view: w.view; iconSize: w.iconSize; shown: w.hasSingle; part: "lead"; housingEdge: "trailing" }
        Repeater {
            model: w.view.leftModel
            delegate: ChipItem {
                id: lc
                required property var modelData
                required property bool leaving
                objectName: "chip-" + modelData.id
                chip: modelData
                view: w.view
                iconSize: w.iconSize
                enabled: !leaving
                width: leaving ? 0 : implicitWidth
                Liquid { target: lc; shown: !lc.leaving; motion: w.view.motion; housingEdge: "trailing" }
            }
        }
    }
    Row {
        id: rightWing
        spacing: Design.wingSpacing
        anchors.verticalCenter: parent.verticalCenter
        x: w.noCamera ? (w.leftHas ? leftWing.x + leftWing.implicitWidth + (w.hasSingle ? 5 : Design.wingSpacing) : w.inset)
                      : w.width - Design.wingInset - implicitWidth
        move: Transition {
            NumberAnimation { property: "x"; duration: w.slide.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: w.slide.curve }
        }
        WingHalf { view: w.view; iconSize: w.iconSize; shown: w.hasSingle; part: "trail"; housingEdge: "leading" }
        Repeater {
            model: w.view.rightModel
            delegate: ChipItem {
                id: rc
                required property var modelData
                required property bool leaving
                objectName: "chip-" + modelData.id
                chip: modelData
                view: w.view
                iconSize: w.iconSize
                enabled: !leaving
                width: leaving ? 0 : implicitWidth
                Liquid { target: rc; shown: !rc.leaving; motion: w.view.motion; housingEdge: "leading" }
            }
        }
        Repeater {
            model: w.view.rightExtrasModel
            delegate: ExtraItem {
                id: re
                required property var modelData
                required property bool leaving
                extra: modelData
                size: w.iconSize
                enabled: !leaving
                width: leaving ? 0 : implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                Liquid { target: re; shown: !re.leaving; motion: w.view.motion; housingEdge: "leading" }
            }
        }
    }
}
