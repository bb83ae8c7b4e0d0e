import QtQuick

// The tray's menu, drawn by the application: a column of entries with separators between groups,
// chosen with the pointer or the keyboard (arrows, Return, Escape). The controller decides which
// rows can be chosen and what a choice does.
Window {
    id: menu

    required property var entries // [{title, icon, separator}]
    required property var controller // step(from, delta), choose(index), dismiss()
    property int current: -1
    property real contentWidth: 180
    property bool wasActive: false

    flags: Qt.Popup | Qt.FramelessWindowHint | Qt.BypassWindowManagerHint | Qt.WindowStaysOnTopHint
    color: "#f7f7f7"
    width: contentWidth + 2
    height: rows.implicitHeight + 10

    // Focus gone elsewhere closes the menu, as a click outside it does.
    onActiveChanged: {
        if (active)
            wasActive = true;
        else if (wasActive)
            controller.dismiss();
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: "#a8a8a8"
    }

    Item {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: menu.controller.dismiss()
        Keys.onUpPressed: menu.current = menu.controller.step(menu.current, -1)
        Keys.onDownPressed: menu.current = menu.controller.step(menu.current, 1)
        Keys.onTabPressed: menu.current = menu.controller.step(menu.current, 1)
        Keys.onReturnPressed: menu.controller.choose(menu.current)
        Keys.onEnterPressed: menu.controller.choose(menu.current)
        Keys.onSpacePressed: menu.controller.choose(menu.current)
    }

    Column {
        id: rows

        x: 1
        y: 5

        Repeater {
            id: repeater

            model: menu.entries
            onItemAdded: (index, item) => menu.contentWidth = Math.max(menu.contentWidth, item.implicitWidth)

            delegate: Item {
                id: row

                required property var modelData
                required property int index
                readonly property bool separator: modelData.separator
                readonly property bool highlighted: !separator && menu.current === index

                implicitWidth: label.implicitWidth + 52
                width: menu.contentWidth
                height: separator ? 9 : 26

                Rectangle {
                    visible: row.separator
                    x: 8
                    y: 4
                    width: row.width - 16
                    height: 1
                    color: "#d2d2d2"
                }
                Rectangle {
                    visible: row.highlighted
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 4
                    radius: 4
                    color: "#cfe0f8"
                }
                Image {
                    visible: !row.separator && row.modelData.icon !== ""
                    source: row.modelData.icon
                    x: 12
                    width: 16
                    height: 16
                    sourceSize.width: 16
                    sourceSize.height: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    id: label

                    visible: !row.separator
                    text: row.modelData.title
                    textFormat: Text.PlainText
                    x: 36
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#1d1d1f"
                    font.pixelSize: 13
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !row.separator
                    hoverEnabled: true
                    onEntered: menu.current = row.index
                    onClicked: menu.controller.choose(row.index)
                }
            }
        }
    }
}
