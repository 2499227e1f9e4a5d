import QtQuick
import QtQuick.Dialogs
import Imlet

// Asks where a moved project folder is now and hands the answer to the store.
Item {
    id: relink
    required property RegistryStore store
    property string imletID: ""

    FolderDialog {
        id: chooser
        objectName: "relinkChooser"
        acceptLabel: "Relink"
        onAccepted: relink.store.relink(relink.imletID, selectedFolder)
    }

    Connections {
        target: relink.store
        function onRelinkAsked(id, message) {
            relink.imletID = id
            chooser.title = message
            chooser.open()
        }
    }
}
