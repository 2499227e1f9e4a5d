import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// A review form's label followed by the tag of where its value came from.
RowLayout {
    id: rowLabel

    required property AddImletSheetState sheetState
    property string text
    property int pixelSize: 13

    spacing: 6

    Label {
        text: rowLabel.text
        font.pixelSize: rowLabel.pixelSize
        color: Theme.text
    }
    AddSheetOriginTag {
        text: rowLabel.sheetState.origins[rowLabel.text] ?? ""
    }
}
