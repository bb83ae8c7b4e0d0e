import QtQuick

// An IslandTip for `target`, made the first time the pointer is on it: the controls library a tip
// needs loads when one is about to show, not with the closed island.
QtObject {
    id: l
    required property Item target
    property bool hovered: false
    property string text: ""
    property bool alignRight: false
    property QtObject tip: null

    onHoveredChanged: {
        if (!l.hovered || l.tip !== null)
            return
        l.tip = Qt.createComponent("IslandTip.qml").createObject(l.target, {
            hovered: Qt.binding(() => l.hovered),
            text: Qt.binding(() => l.text),
            alignRight: Qt.binding(() => l.alignRight)
        })
    }
}
