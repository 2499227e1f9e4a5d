import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder: one imlet of the previews layout.
Item {
    id: card

    required property RegistryStore store
    required property string imletID

    signal primary()
    signal openAddress(url address)
    signal openDetails()
    signal reveal()
    signal favorite()
    signal edit()
    signal addToDock()

    implicitWidth: 280
    implicitHeight: 220

    Label {
        anchors.centerIn: parent
        text: card.imletID
        textFormat: Text.PlainText
    }
}
