import QtQuick
import QtQuick.Shapes

// A progress ring starting at twelve o'clock: a faint track and an arc of `value` (0…1).
Item {
    id: r
    property real size: 16
    property real value: 0
    property color tint: "white"
    property real line: 2.5
    property real trackOpacity: 0.25
    property color trackColor: Qt.rgba(tint.r, tint.g, tint.b, trackOpacity)
    width: size
    height: size
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: r.trackColor
            strokeWidth: r.line
            fillColor: "transparent"
            PathAngleArc {
                centerX: r.size / 2; centerY: r.size / 2
                radiusX: (r.size - r.line) / 2; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: r.tint
            strokeWidth: r.line
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: r.size / 2; centerY: r.size / 2
                radiusX: (r.size - r.line) / 2; radiusY: radiusX
                startAngle: -90; sweepAngle: 360 * Math.max(0, Math.min(1, r.value))
            }
        }
    }
}
