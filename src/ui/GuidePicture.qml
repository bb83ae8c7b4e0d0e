import QtQuick
import Quillmaren

// The browser guide's picture: the browser's own page drawn small in the dark, showing what the
// current step asks for. Step 0 types the address, step 1 searches for the setting, step 2 sets
// its value (then the browser's restart button where it has one). Moves to each step over 0.35 s.
Rectangle {
    id: pic
    required property var picture
    property int step: 0
    property color accent: Design.accent
    implicitWidth: 472
    implicitHeight: 170
    radius: 12
    clip: true
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.rgba(0.22, 0.22, 0.22, 1) }
        GradientStop { position: 1; color: Qt.rgba(0.14, 0.14, 0.14, 1) }
    }

    component Field: Rectangle {
        id: field
        property bool lit: false
        property color accent: "white"
        property string text: ""
        property string symbol: ""
        height: 24
        radius: 7
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: field.lit ? 2 : 1
        border.color: field.lit ? field.accent : Qt.rgba(1, 1, 1, 0.12)
        Behavior on border.color { ColorAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 10
            spacing: 6
            Symbol {
                visible: field.symbol.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: field.symbol
                color: Qt.rgba(1, 1, 1, 0.6)
                size: 11
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: field.text
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 11
            }
        }
    }

    // The browser's tool bar: three dots and the address field.
    Rectangle {
        x: 0
        y: 0
        width: pic.width
        height: 36
        color: Qt.rgba(1, 1, 1, 0.06)
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Repeater {
                model: 3
                delegate: Rectangle { width: 8; height: 8; radius: 4; color: Qt.rgba(1, 1, 1, 0.25) }
            }
        }
        Field {
            objectName: "guideAddress"
            x: 56
            width: pic.width - 68
            anchors.verticalCenter: parent.verticalCenter
            lit: pic.step === 0
            accent: pic.accent
            symbol: "magnifyingglass"
            text: pic.picture.address
        }
    }

    // The page: its search field, then the setting with its value.
    Field {
        objectName: "guideSearch"
        x: 24
        y: 50
        width: 260
        lit: pic.step === 1
        accent: pic.accent
        symbol: "magnifyingglass"
        text: pic.step >= 1 ? pic.picture.search : ""
        opacity: pic.step >= 1 ? 1 : 0.5
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
    }
    Rectangle {
        id: row
        objectName: "guideSetting"
        x: 24
        y: 88
        width: pic.width - 48
        height: 30
        radius: 6
        color: pic.step === 2 ? Qt.rgba(pic.accent.r, pic.accent.g, pic.accent.b, 0.25) : Qt.rgba(1, 1, 1, 0.05)
        opacity: pic.step >= 1 ? 1 : 0
        Behavior on color { ColorAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        Text {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - value.width - 30
            elide: Text.ElideRight
            text: pic.picture.setting
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        Rectangle {
            id: value
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: valueRow.implicitWidth + 16
            height: 20
            radius: 5
            color: pic.step === 2 ? pic.accent : Qt.rgba(1, 1, 1, 0.12)
            Behavior on color { ColorAnimation { duration: 350; easing.type: Easing.InOutQuad } }
            Row {
                id: valueRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    objectName: "guideValue"
                    text: pic.step === 2 ? pic.picture.after : pic.picture.before
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 11
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: pic.picture.restart.length > 0 ? "chevron.down" : "checkmark"
                    visible: pic.picture.restart.length > 0 || pic.step === 2
                    color: "white"
                    size: 9
                }
            }
        }
    }
    // The browser's restart button, once the value is set.
    Rectangle {
        visible: pic.picture.restart.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 24
        y: 130
        width: restart.implicitWidth + 20
        height: 24
        radius: 12
        color: pic.accent
        opacity: pic.step === 2 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
        Text {
            id: restart
            anchors.centerIn: parent
            text: pic.picture.restart
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
