import QtQuick
import Imlet

// A port tile with the port editor under it, as the project page places it.
Item {
    id: host

    required property RegistryStore store
    required property string imletId
    property alias popup: editorPopup

    width: 400
    height: 560

    Rectangle {
        id: tile
        x: 145
        y: 16
        width: 110
        height: 48
        radius: 8
        color: Theme.quaternaryFill
        Text {
            anchors.centerIn: parent
            text: "Port"
            color: Theme.secondaryText
        }
    }

    PortEditorPopup {
        id: editorPopup
        objectName: "portEditorPopup"
        store: host.store
        imletId: host.imletId
        x: tile.x + tile.width / 2 - width / 2
        y: tile.y + tile.height + 2
    }
}
