import QtQuick
import Imlet

// The heading of one section of the sidebar, shown exactly as given.
Text {
    textFormat: Text.PlainText
    font.pixelSize: 10
    font.weight: Font.DemiBold
    color: Theme.secondaryText
    leftPadding: 8
    rightPadding: 8
    topPadding: 7
    bottomPadding: 2
    elide: Text.ElideRight
}
