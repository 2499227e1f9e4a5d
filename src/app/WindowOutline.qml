import QtQuick
import QtQuick.Shapes

// A window's outline in the rectangle it is given: up the left edge, round
// the two top corners, down the right edge, and only when closed along the
// bottom. With roundsBottom the bottom corners are rounded too, which makes
// it the dashed frame of a rounded box.
Shape {
    id: outline

    property bool closed: false
    property bool roundsBottom: false
    property real radius: 10
    property real lineWidth: 1
    property color lineColor: "transparent"
    property color fillColor: "transparent"
    property bool roundCaps: false
    // Drawn and gap lengths in points; empty for a solid line.
    property list<real> dash: []

    readonly property real inset: lineWidth / 2
    readonly property real x0: inset
    readonly property real y0: inset
    readonly property real x1: width - inset
    readonly property real y1: height - inset
    readonly property real bottomRadius: roundsBottom ? radius : 0

    antialiasing: true
    layer.enabled: true
    layer.samples: 4

    ShapePath {
        strokeWidth: outline.lineWidth
        strokeColor: outline.lineColor
        fillColor: outline.closed ? outline.fillColor : "transparent"
        strokeStyle: outline.dash.length > 0 ? ShapePath.DashLine : ShapePath.SolidLine
        dashPattern: outline.dash.length > 0
                     ? [outline.dash[0] / outline.lineWidth, outline.dash[1] / outline.lineWidth] : [1, 0]
        capStyle: outline.roundCaps ? ShapePath.RoundCap : ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin

        startX: outline.x0
        startY: outline.y1 - outline.bottomRadius
        PathLine {
            x: outline.x0
            y: outline.y0 + outline.radius
        }
        PathQuad {
            x: outline.x0 + outline.radius
            y: outline.y0
            controlX: outline.x0
            controlY: outline.y0
        }
        PathLine {
            x: outline.x1 - outline.radius
            y: outline.y0
        }
        PathQuad {
            x: outline.x1
            y: outline.y0 + outline.radius
            controlX: outline.x1
            controlY: outline.y0
        }
        PathLine {
            x: outline.x1
            y: outline.y1 - outline.bottomRadius
        }
        PathQuad {
            x: outline.x1 - outline.bottomRadius
            y: outline.y1
            controlX: outline.x1
            controlY: outline.y1
        }
        PathLine {
            x: outline.closed ? outline.x0 + outline.bottomRadius : outline.x1 - outline.bottomRadius
            y: outline.y1
        }
        PathQuad {
            x: outline.closed ? outline.x0 : outline.x1 - outline.bottomRadius
            y: outline.closed ? outline.y1 - outline.bottomRadius : outline.y1
            controlX: outline.closed ? outline.x0 : outline.x1 - outline.bottomRadius
            controlY: outline.y1
        }
    }
}
