import QtQuick

// Softens `target` by `radius` points while it is above zero: the item is drawn into a smaller
// texture that is stretched back smoothly, and at radius 0 the layer is gone and costs nothing.
// Only where `allowed`: Qt 6.4's software renderer reads outside a picture when it draws scaled
// content into a reduced layer and crashes, so there the transition keeps its fade and movement
// without the soften.
QtObject {
    id: s
    required property Item target
    property bool allowed: false
    property real radius: 0
    readonly property bool on: allowed && radius > 0.05
    readonly property real factor: 1 + radius / 2
    property Binding layerOn: Binding { target: s.target; property: "layer.enabled"; value: s.on }
    property Binding layerSmooth: Binding { target: s.target; property: "layer.smooth"; value: true }
    property Binding layerSize: Binding {
        target: s.target
        property: "layer.textureSize"
        value: Qt.size(Math.max(1, Math.ceil(s.target.width / s.factor)), Math.max(1, Math.ceil(s.target.height / s.factor)))
        when: s.on
    }
}
