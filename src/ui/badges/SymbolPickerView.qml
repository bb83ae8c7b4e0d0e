pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmaren

// The symbol picker: search field, category chips, the grid of symbols and the count line.
Column {
    id: picker
    required property SymbolPicking model
    spacing: 10
    TextField {
        objectName: "symbolSearch"
        width: picker.width
        placeholderText: picker.model.placeholder
        text: picker.model.query
        onTextEdited: picker.model.query = text
    }
    // The categories wrap onto as many lines as the language's names need: two lines show at a
    // time, the rest scroll, with a standing bar that says so.
    Flickable {
        id: chipRows
        objectName: "symbolChipRows"
        width: picker.width
        height: Math.min(chipFlow.height, 2 * 24 + chipFlow.spacing)
        contentWidth: width
        contentHeight: chipFlow.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: chipRows.contentHeight > chipRows.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        Flow {
            id: chipFlow
            objectName: "symbolChips"
            // Room for the bar on the right.
            width: chipRows.width - 12
            spacing: 4
            Repeater {
                model: picker.model ? picker.model.chips : []
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    height: 24
                    onClicked: picker.model.choose(chip.modelData.id)
                    contentItem: Row {
                        spacing: 4
                        leftPadding: 8
                        rightPadding: 8
                        SymbolIcon { name: chip.modelData.icon; size: 12; color: Design.paneText; anchors.verticalCenter: parent.verticalCenter }
                        PaneText { text: chip.modelData.title; wrapMode: Text.NoWrap; font.pixelSize: Design.smallFontSize; anchors.verticalCenter: parent.verticalCenter }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: chip.modelData.selected ? Qt.rgba(0.04, 0.52, 1, 0.35) : Qt.rgba(0.5, 0.5, 0.5, 0.12)
                    }
                }
            }
        }
    }
    GridView {
        id: grid
        objectName: "symbolGrid"
        width: picker.width
        height: Math.max(60, picker.height - y - count.height - picker.spacing)
        clip: true
        cellWidth: Math.max(46, Math.floor(width / Math.max(1, Math.floor(width / 46))))
        cellHeight: 42
        model: picker.model.results
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: AbstractButton {
            id: tile
            required property string modelData
            width: grid.cellWidth - 6
            height: 36
            onClicked: picker.model.pick(tile.modelData)
            ToolTip.visible: hovered
            ToolTip.text: tile.modelData
            ToolTip.delay: 600
            contentItem: Item { SymbolIcon { anchors.centerIn: parent; name: tile.modelData; size: 17; color: Design.paneText } }
            background: Rectangle {
                radius: 7
                color: tile.modelData === picker.model.selection ? Qt.rgba(0.04, 0.52, 1, 0.45) : Qt.rgba(0.5, 0.5, 0.5, 0.08)
            }
        }
    }
    PaneText {
        id: count
        text: picker.model.countLine
        secondary: true
        font.pixelSize: Design.smallFontSize
    }
}
