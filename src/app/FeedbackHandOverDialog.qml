import QtQuick
import QtQuick.Controls
import Imlet

// Asks the owner before viewers' notes go to an AI tool: shows the whole
// prompt, and only its "Send" hands it over.
Dialog {
    id: dialog
    objectName: "feedbackHandOverDialog"

    required property RegistryStore store
    required property string imletID
    property bool resume: false

    modal: true
    anchors.centerIn: Overlay.overlay
    title: "Send Notes"
    standardButtons: Dialog.Cancel
}
