import QtQuick

// The soft shadow of a rounded shape, drawn from one blurred picture per
// corner radius and blur that every item of that shape shares, stretched to
// the shape's size; no effect per item. Placed as a sibling under the shape,
// filling it.
BorderImage {
    id: shadow

    property real cornerRadius: 12
    // How far the shadow spreads beyond the shape, in points.
    property real blur: 8
    property real offsetY: 0
    // The shadow's darkness, 0 to 1.
    property real strength: 0.2

    // The picture's clear margin around the shape.
    readonly property int spread: 2 * Math.ceil(shadow.blur)
    readonly property int corner: Math.ceil(shadow.cornerRadius)

    anchors.fill: parent
    anchors.margins: -shadow.spread
    anchors.topMargin: -shadow.spread + shadow.offsetY
    anchors.bottomMargin: -shadow.spread - shadow.offsetY
    source: "image://softshadow/" + shadow.corner + "/" + Math.ceil(shadow.blur) + "/"
            + Math.round(Math.max(0, Math.min(1, shadow.strength)) * 100)
    border.left: shadow.spread + shadow.corner
    border.right: shadow.spread + shadow.corner
    border.top: shadow.spread + shadow.corner
    border.bottom: shadow.spread + shadow.corner
    // The stretched middle of each edge is alike along its length, so
    // stretching it unsmoothed loses nothing and costs far less.
    smooth: false
}
