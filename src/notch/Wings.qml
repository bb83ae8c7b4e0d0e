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

    implicitHeight: notch.height
    implicitWidth: noCamera
        ? 2 * inset + (leftHas ? leftWing.implicitWidth : 0) + (rightHas ? rightWing.implicitWidth : 0)
          + (leftHas && rightHas ? (hasSingle ? 5 : Design.wingSpacing) : 0)
        : 2 * Design.wingInset + 2 * slot + notch.width

    Row {
        id: leftWing
        spacing: Design.wingSpacing
        visible: w.leftHas
        anchors.verticalCenter: parent.verticalCenter
        x: w.noCamera ? w.inset : Design.wingInset
        Repeater {
            model: w.view.leftExtras
            delegate: ExtraItem {
                id: le
                required property var modelData
                extra: modelData
                size: w.iconSize
                anchors.verticalCenter: parent.verticalCenter
                Liquid { target: le; motion: w.view.motion; housingEdge: "trailing" }
            }
        }
        Loader {
            active: w.hasSingle
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: ChipItem { chip: w.view.single; view: w.view; iconSize: w.iconSize; part: "lead" }
        }
        Repeater {
            model: w.hasSingle ? null : w.view.leftModel
            delegate: ChipItem {
                id: lc
                required property var modelData
                chip: modelData
                view: w.view
                iconSize: w.iconSize
                Liquid { target: lc; motion: w.view.motion; housingEdge: "trailing" }
            }
        }
    }
    Row {
        id: rightWing
        spacing: Design.wingSpacing
        visible: w.rightHas
        anchors.verticalCenter: parent.verticalCenter
        x: w.noCamera ? (w.leftHas ? leftWing.x + leftWing.implicitWidth + (w.hasSingle ? 5 : Design.wingSpacing) : w.inset)
                      : w.width - Design.wingInset - implicitWidth
        Loader {
            active: w.hasSingle
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: ChipItem { chip: w.view.single; view: w.view; iconSize: w.iconSize; part: "trail" }
        }
        Repeater {
            model: w.hasSingle ? null : w.view.rightModel
            delegate: ChipItem {
                id: rc
                required property var modelData
                chip: modelData
                view: w.view
                iconSize: w.iconSize
                Liquid { target: rc; motion: w.view.motion; housingEdge: "leading" }
            }
        }
        Repeater {
            model: w.view.rightExtras
            delegate: ExtraItem {
                id: re
                required property var modelData
                extra: modelData
                size: w.iconSize
                anchors.verticalCenter: parent.verticalCenter
                Liquid { target: re; motion: w.view.motion; housingEdge: "leading" }
            }
        }
    }
}
