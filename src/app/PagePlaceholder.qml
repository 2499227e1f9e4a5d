import QtQuick
import QtQuick.Controls
import Imlet

// A page whose own view comes later: its title, quietly.
Pane {
    id: placeholder
    objectName: "pagePlaceholder"
    property string title

    Label {
        anchors.centerIn: parent
        text: placeholder.title
        color: Theme.secondaryText
    }
}
