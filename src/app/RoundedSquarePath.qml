import QtQuick
import QtQuick.Shapes

// A square of `side` with corners of `radius`, as a shape's path.
ShapePath {
    id: outline

    property real side
    property real radius

    strokeWidth: -1
    strokeColor: "transparent"
    startX: outline.radius
    startY: 0

    PathLine { x: outline.side - outline.radius; y: 0 }
    PathArc { x: outline.side; y: outline.radius; radiusX: outline.radius; radiusY: outline.radius }
    PathLine { x: outline.side; y: outline.side - outline.radius }
    PathArc { x: outline.side - outline.radius; y: outline.side; radiusX: outline.radius; radiusY: outline.radius }
    PathLine { x: outline.radius; y: outline.side }
    PathArc { x: 0; y: outline.side - outline.radius; radiusX: outline.radius; radiusY: outline.radius }
    PathLine { x: 0; y: outline.radius }
    PathArc { x: outline.radius; y: 0; radiusX: outline.radius; radiusY: outline.radius }
}
