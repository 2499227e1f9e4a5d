import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder: one person's page on My Network.
Pane {
    id: page

    required property RegistryStore store
    required property SharingCenter center
    required property string connectionID

    signal back()

    Label {
        text: page.connectionID
        textFormat: Text.PlainText
    }
}
