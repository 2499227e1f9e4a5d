import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The sheets whose own views come later: each says what it is for and
// what it was opened with, and can be closed.
ColumnLayout {
    id: sheet
    objectName: "standInSheet"

    required property string kind
    required property RegistryStore store
    required property ContentViewState state
    signal done()

    readonly property var project: state.presentedProject

    spacing: Theme.spaceMd

    Label {
        objectName: "standInTitle"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        text: {
            switch (sheet.kind) {
            case "editor": return "Edit Imlet"
            case "dockGuide": return "Added to the App Menu"
            case "add": return "Add Imlet"
            case "portConflict": return "Port in use"
            case "leftovers": return "Apps left running"
            case "firstRun": return "Welcome to Imlet"
            case "terminalQuestion": return "Where should sessions open?"
            case "bulkAdd": return "Add from Folder"
            case "share": return "Share"
            }
            return ""
        }
    }
    Label {
        objectName: "standInDetail"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.secondaryText
        Layout.preferredWidth: 380
        visible: text.length > 0
        text: {
            if (sheet.project)
                return sheet.project.name
            if (sheet.kind === "add" && sheet.state.droppedURL.toString().length > 0)
                return sheet.state.droppedURL.toString()
            if (sheet.kind === "dockGuide" && sheet.store.dockGuide)
                return sheet.store.dockGuide.launcher
            return ""
        }
    }
    SecondaryButtonStyle {
        objectName: "standInClose"
        text: "Close"
        Layout.alignment: Qt.AlignRight
        onClicked: sheet.done()
    }
}
