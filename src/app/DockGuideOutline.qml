import QtQuick
import QtQuick.Shapes

// The outline of a rounded rectangle on the launcher guide's drawing, placed
// by its top-left corner; dashed when `dashes` is given (on, off, in points).
ShapePath {
    id: outline

    property real left
    property real top
    property real w
    property real h
    property real radius
    property var dashes: []

    fillColor: "transparent"
    strokeStyle: outline.dashes.length > 0 ? ShapePath.DashLine : ShapePath.SolidLine
    // The pattern counts in stroke widths.
    dashPattern: outline.dashes.length > 0 ? outline.dashes.map(d => d / outline.strokeWidth) : [4, 2]
    startX: outline.left + outline.radius
    startY: outline.top

    PathLine { x: outline.left + outline.w - outline.radius; y: outline.top }
    PathArc { x: outline.left + outline.w; y: outline.top + outline.radius; radiusX: outline.radius; radiusY: outline.radius }
    PathLine { x: outline.left + outline.w; y: outline.top + outline.h - outline.radius }
    PathArc { x: outline.left + outline.w - outline.radius; y: outline.top + outline.h; radiusX: outline.radius; radiusY: outline.radius }
    PathLine { x: outline.left + outline.radius; y: outline.top + outline.h }
    PathArc { x: outline.left; y: outline.top + outline.h - outline.radius; radiusX: outline.radius; radiusY: outline.radius }
    PathLine { x: outline.left; y: outline.top + outline.radius }
    PathArc { x: outline.left + outline.radius; y: outline.top; radiusX: outline.radius; radiusY: outline.radius }
}
