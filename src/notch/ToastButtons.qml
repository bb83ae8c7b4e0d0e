pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// The toast's text buttons, then its close button.
Row {
    id: r
    required property var toast
    required property NotchView view
    spacing: 6
    Repeater {
        model: r.toast.buttons
        delegate: Item {
            id: slot
            required property var modelData
            width: modelData.action === "close" ? close.width : choice.implicitWidth
            height: Design.choiceHeight
            ChoiceButton {
                id: choice
                objectName: "toastButton-" + slot.modelData.action
                visible: slot.modelData.action !== "close"
                title: slot.modelData.title
                primary: slot.modelData.primary
                onClicked: r.view.toastButton(slot.modelData.action)
            }
            Rectangle {
                id: close
                objectName: "toastButton-close"
                visible: slot.modelData.action === "close"
                width: Design.closeButtonSize
                height: width
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(1, 1, 1, 0.1)
                Symbol { anchors.centerIn: parent; name: "xmark"; size: 9; color: Qt.rgba(1, 1, 1, 0.7) }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: r.view.toastButton("close")
                }
                LazyTip { target: close; hovered: closeArea.containsMouse; text: r.view.tr("Ẩn thông báo") }
            }
        }
    }
}
