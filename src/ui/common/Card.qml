import QtQuick
import Quillmaren

// The card look of the panes and the wizard: content inset on a rounded, lightly filled plate.
Rectangle {
    id: card
    default property alias content: inner.data
    property int inset: 12
    implicitHeight: inner.childrenRect.height + 2 * inset
    implicitWidth: inner.childrenRect.width + 2 * inset
    radius: Design.cardRadius
    color: Design.cardFill
    Item {
        id: inner
        x: card.inset
        y: card.inset
        width: card.width - 2 * card.inset
        height: card.height - 2 * card.inset
    }
}
