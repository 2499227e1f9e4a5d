import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Placeholder until the sheet is built.
ColumnLayout {
    id: sheet

    required property RegistryStore store
    required property ContentViewState state
    property url initialURL
    signal done()

    Label {
        text: "AddImletSheet"
    }
    SecondaryButtonStyle {
        text: "Cancel"
        onClicked: sheet.done()
    }
}
