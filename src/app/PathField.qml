import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// A one-line field for a path with "Choose…" beside it. The owner holds the
// path, stored absolute; the field shows it with "~" for the home folder and
// hands every edit back expanded.
RowLayout {
    id: field

    property string path
    property string placeholder
    signal edited(string path)
    signal chooseRequested()

    spacing: 6

    TextField {
        id: input
        objectName: "pathInput"
        placeholderText: field.placeholder
        font.family: Theme.mono.family
        font.pixelSize: 12
        color: Theme.text
        placeholderTextColor: Theme.secondaryText
        selectionColor: Theme.accent
        selectedTextColor: "white"
        background: AddSheetFieldFrame {
            focused: input.activeFocus
        }
        Layout.fillWidth: true
        Component.onCompleted: text = PathFieldText.shown(field.path)
        onTextEdited: field.edited(PathFieldText.stored(text))
        // Shown with "~" again once the typing is done.
        onEditingFinished: text = PathFieldText.shown(field.path)
    }
    SecondaryButtonStyle {
        objectName: "chooseButton"
        text: "Choose…"
        implicitHeight: 26
        onClicked: field.chooseRequested()
    }

    // A path set from elsewhere (a chooser) replaces the text; one that only
    // follows the typing leaves it, so the cursor stays where it is.
    onPathChanged: {
        if (PathFieldText.stored(input.text) !== field.path)
            input.text = PathFieldText.shown(field.path)
    }
}
