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
    ToastArt {
        anchors.centerIn: parent
        visible: i.toast.art !== ""
        toast: i.toast
        size: i.size
    }
}
