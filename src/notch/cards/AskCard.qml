pragma ComponentBehavior: Bound
import QtQuick
import Quillmaren

// A pending agent prompt: what it wants, and the buttons that answer it.
Rectangle {
    id: c
    required property var card
    required property NotchView view
    objectName: "askCard-" + card.id
    implicitHeight: col.implicitHeight + 22
    radius: Design.islandCardRadius
    color: Qt.rgba(1, 0.62, 0.04, 0.13)
    border.color: Qt.rgba(1, 0.62, 0.04, 0.35)
    border.width: 1

    Column {
        id: col
        x: 11
        y: 11
        width: c.width - 22
        spacing: 9

        Row {
            width: parent.width
            spacing: 9
            Item {
                width: 28
                height: 28
                ItemIcon {
                    objectName: "askCardIcon"
                    anchors.centerIn: parent
                    visible: c.card.symbol.length === 0
                    icon: c.card.icon
                    size: 28
                }
                Symbol {
                    anchors.centerIn: parent
                    visible: c.card.symbol.length > 0
                    name: c.card.symbol
                    color: Design.islandOrange
                    size: 14
                }
            }
            Column {
                spacing: 1
                width: parent.width - 28 - 18 - wait.implicitWidth
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: c.card.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: c.card.subtitle
                    textFormat: Text.PlainText
                    color: Design.islandGrey
                    font.pixelSize: 11
                }
            }
            Text {
                id: wait
                anchors.verticalCenter: parent.verticalCenter
                text: (c.view.now, c.view.waitText(c.card.id))
                textFormat: Text.PlainText
                color: Design.islandOrange
                font.pixelSize: 10
                font.weight: Font.Medium
            }
        }

        // The answer could not be written (a full disk, say): the ask stays to be answered again.
        Text {
            objectName: "askCardError"
            visible: c.card.error.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            text: c.card.error
            textFormat: Text.PlainText
            color: Design.islandRed
            font.pixelSize: 11
            font.weight: Font.Medium
        }

        // A permission request: what it is and the command or file.
        Column {
            visible: !c.card.question
            width: parent.width
            spacing: 4
            Text {
                text: c.card.action
                textFormat: Text.PlainText
                color: Design.islandOrange
                font.pixelSize: 10
                font.bold: true
            }
            Rectangle {
                width: parent.width
                height: summary.implicitHeight + 16
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.35)
                TextEdit {
                    id: summary
                    x: 8
                    y: 8
                    width: parent.width - 16
                    readOnly: true
                    selectByMouse: true
                    text: c.card.summary
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.family: Design.monoFont
                    font.pixelSize: 11
                    clip: true
                    height: Math.min(implicitHeight, 5 * 15)
                }
            }
        }

        // Questions with their options.
        Repeater {
            model: c.card.questions
            delegate: Column {
                id: q
                required property var modelData
                width: col.width
                spacing: 6
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: q.modelData.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 12
                    font.weight: Font.Medium
                }
                // Options in as many columns of at least 140 as the width holds, filling each cell.
                Grid {
                    id: options
                    width: parent.width
                    spacing: 6
                    columns: Math.max(1, Math.floor((width + 6) / (140 + 6)))
                    readonly property real cell: (width - (columns - 1) * 6) / columns
                    Repeater {
                        model: q.modelData.options
                        delegate: Rectangle {
                            id: opt
                            required property string modelData
                            readonly property bool picked: q.modelData.picked.indexOf(modelData) >= 0
                            width: options.cell
                            height: label.implicitHeight + 14
                            radius: 8
                            color: picked ? "white" : Qt.rgba(1, 1, 1, 0.12)
                            Row {
                                x: 10
                                spacing: 5
                                anchors.verticalCenter: parent.verticalCenter
                                Symbol {
                                    visible: q.modelData.multi
                                    name: opt.picked ? "checkmark.square.fill" : "square"
                                    color: opt.picked ? "black" : "white"
                                    size: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    id: label
                                    width: Math.min(implicitWidth, opt.width - 20 - (q.modelData.multi ? 17 : 0))
                                    text: opt.modelData
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    color: opt.picked ? "black" : "white"
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                }
                            }
                            MouseArea { anchors.fill: parent; onClicked: c.view.pick(c.card.id, q.modelData.index, opt.modelData) }
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: Design.askChoiceHeight
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: c.card.passText
                textFormat: Text.PlainText
                color: Design.islandGrey
                font.pixelSize: 11
                font.underline: true
                MouseArea { anchors.fill: parent; onClicked: c.view.reply(c.card.id, "pass") }
                HoverHandler { id: passHover }
                IslandTip { hovered: passHover.hovered; text: c.card.passTooltip }
            }
            Row {
                anchors.right: parent.right
                spacing: 6
                ChoiceButton {
                    visible: c.card.sendButton
                    title: c.view.tr("Gửi")
                    primary: true
                    inset: 13
                    buttonHeight: Design.askChoiceHeight
                    opacity: c.card.ready ? 1 : 0.4
                    enabled: c.card.ready
                    onClicked: c.view.send(c.card.id)
                }
                ChoiceButton {
                    objectName: "askDeny"
                    visible: !c.card.question
                    title: c.view.tr("Từ chối")
                    inset: 13
                    buttonHeight: Design.askChoiceHeight
                    onClicked: c.view.reply(c.card.id, "deny")
                }
                ChoiceButton {
                    objectName: "askAllow"
                    visible: !c.card.question
                    title: c.view.tr("Cho phép")
                    primary: true
                    inset: 13
                    buttonHeight: Design.askChoiceHeight
                    onClicked: c.view.reply(c.card.id, "allow")
                }
            }
        }
    }
}
