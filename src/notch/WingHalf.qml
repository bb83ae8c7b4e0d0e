import QtQuick
import Quillmaren

// Loaded components take this file's values; lint cannot follow a component's scope.
// qmllint disable unqualified

// One half of a lone chip split across the camera housing: its lead on the left, its value on the
// right. Kept while it leaves; takes no room in its wing once it is going.
Loader {
    id: half
    property NotchView view: null
    property int iconSize: 16
    property string part: "lead"
    property string housingEdge: "trailing"
    property bool shown: false
    active: shown || halfMotion.present
    enabled: shown
    width: shown ? implicitWidth : 0
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    sourceComponent: ChipItem { chip: half.view.heldSingle; view: half.view; iconSize: half.iconSize; part: half.part }
    Liquid { id: halfMotion; target: half; shown: half.shown; motion: half.view ? half.view.motion : "bouncy"; housingEdge: half.housingEdge }
}
