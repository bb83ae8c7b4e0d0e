import QtQuick
import Quillmaren

// A named symbol ("checkmark.circle.fill") drawn in one colour.
SymbolItem {
    property real size: 16
    width: size
    height: size
}
