import QtQuick
import QtQuick.Controls
import Imlet

// Changes the port an imlet asks for; opened under its port tile.
// Placeholder until the editor is built.
Popup {
    id: popup

    property RegistryStore store
    property string imletId

    padding: 14
    contentItem: Label {
        text: "Port"
    }
}
