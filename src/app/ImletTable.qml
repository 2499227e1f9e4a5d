pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder: the list layout, one row per entry of the given model (role
// imletID), with what the page puts above and below it.
ListView {
    id: table

    required property RegistryStore store
    property Component above
    property Component below

    signal openDetails(string imletID)
    signal edit(string imletID)

    header: table.above
    footer: table.below
    delegate: Label {
        required property string imletID
        text: imletID
        textFormat: Text.PlainText
    }
}
