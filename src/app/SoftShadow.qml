import QtQuick
import Imlet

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

    readonly property int spread: Math.ceil(shadow.blur)
    readonly property int corner: Math.ceil(shadow.cornerRadius)

    anchors.fill: parent
    anchors.margins: -shadow.spread
    anchors.topMargin: -shadow.spread + shadow.offsetY
    anchors.bottomMargin: -shadow.spread - shadow.offsetY
    source: "image://softshadow/" + shadow.corner + "/" + shadow.spread
    border.left: shadow.spread + shadow.corner + 1
    border.right: shadow.spread + shadow.corner + 1
    border.top: shadow.spread + shadow.corner + 1
    border.bottom: shadow.spread + shadow.corner + 1
    opacity: shadow.strength
    smooth: true
}
