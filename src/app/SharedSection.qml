import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder: the imlets others share with me, in the gallery's layout.
Column {
    id: section

    required property SharingCenter center
    // Maps from SharingValues.received, in the gallery's order.
    property var items: []
    // "icons", "previews" or "list".
    property string mode: "previews"

    Repeater {
        model: section.items
        delegate: Label {
            required property var modelData
            text: modelData.name
            textFormat: Text.PlainText
        }
    }
}
