import QtQuick
import Quillmaren

// A toast's leading icon: its art, its symbol, or its item's icon.
Item {
    id: i
    required property var toast
    property real size: 18
    width: size
    height: size
    Symbol {
        anchors.centerIn: parent
        visible: i.toast.art === "" && !i.toast.hasIcon
        name: i.toast.symbol
        color: i.toast.tint
        size: i.size * 0.75
    }
    ItemIcon {
        anchors.centerIn: parent
        visible: i.toast.art === "" && i.toast.hasIcon
        icon: i.toast.icon
        size: i.size
    }
    // Art (a charge ring, a device) is loaded by file name when a toast has it, so that the closed
    // island neither compiles it nor loads the shapes module its rings are drawn with.
    Loader {
        id: art
        anchors.centerIn: parent
        active: i.toast.art !== ""
        onActiveChanged: load()
        Component.onCompleted: load()
        function load() {
            if (active && !item)
                setSource("ToastArt.qml", { toast: i.toast, size: i.size })
        }
    }
    Binding { target: art.item; property: "toast"; value: i.toast; when: art.item !== null }
    Binding { target: art.item; property: "size"; value: i.size; when: art.item !== null }
}
