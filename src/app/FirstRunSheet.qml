import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Placeholder until the sheet is built.
ColumnLayout {
    id: sheet

    required property RegistryStore store
    required property ContentViewState state

    signal done()

    Label {
        text: "FirstRunSheet"
    }
    SecondaryButtonStyle {
        text: "Cancel"
        onClicked: sheet.done()
    }
}
