import QtQuick
import QtQuick.Templates as T
import Quillmaren

// The windows' push button, drawn from the design tokens: bordered by default, filled with the
// accent colour when `prominent` or `checked` (the chosen segment of a row of choices stands out),
// red text when `destructive`, no plate when `flat`. The text is
// shown as written, so an ampersand stays an ampersand.
T.Button {
    id: control
    property bool prominent: false
    property bool destructive: false
    // A symbol by its dotted name before the text.
    property string symbol: ""
    property bool small: false
    // Opens a menu: a down arrow after the text says so.
    property bool menu: false
    readonly property color face: control.prominent || control.checked ? "#FFFFFF" : control.destructive ? Design.redText : control.flat ? Design.paneSecondary : Design.paneText
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: control.small ? 8 : 12
    rightPadding: control.small ? 8 : 12
    topPadding: 3
    bottomPadding: 3
    spacing: 5
    opacity: control.enabled ? 1 : 0.45
    font.pixelSize: control.small ? Design.smallFontSize : Design.fontSize
    hoverEnabled: true

    background: Rectangle {
        implicitWidth: control.small ? 24 : 32
        implicitHeight: control.small ? 20 : 26
        radius: 6
        color: {
            if (control.prominent || control.checked)
                return control.down ? Qt.darker(Design.accent, 1.2) : Design.accent
            if (control.flat)
                return control.down ? Design.controlPressed : control.hovered ? Design.controlHover : "transparent"
            return control.down ? Design.controlPressed : Design.controlFill
        }
        border.width: control.flat || control.prominent ? 0 : 1
        border.color: Design.controlBorder
        // The keyboard's ring, drawn just outside the plate so that it shows on any fill.
        Rectangle {
            visible: control.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Design.focusRing
        }
    }

    // The symbol and the text stand centred on the content item, which takes their size. They are
    // the button's children rather than the content item's, so that their ids do not keep the
    // control from deferring its content.
    // Its width comes from the text's full width, not the row's: the row's text is cut to the room
    // the button has, which would otherwise shrink a button of no set width to nothing.
    contentItem: Item {
        implicitWidth: (glyph.visible ? glyph.width : 0) + (glyph.visible && label.visible ? control.spacing : 0)
                       + (label.visible ? label.implicitWidth : 0) + (arrow.visible ? arrow.width + control.spacing : 0)
        implicitHeight: row.implicitHeight
    }
    Row {
        id: row
        anchors.centerIn: control.contentItem
        spacing: control.spacing
        SymbolIcon {
            id: glyph
            visible: control.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: control.symbol
            size: control.font.pixelSize + 1
            color: control.prominent || control.checked ? "#FFFFFF" : control.destructive ? Design.redText : Design.accentText
        }
        Text {
            id: label
            visible: control.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, control.availableWidth - (glyph.visible ? glyph.width + row.spacing : 0)
                                                       - (arrow.visible ? arrow.width + row.spacing : 0)))
            text: control.text
            font: control.font
            color: control.face
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        SymbolIcon {
            id: arrow
            visible: control.menu
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: control.font.pixelSize - 2
            color: control.face
        }
    }
}
