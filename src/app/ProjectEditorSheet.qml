import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder until the sheet is built: a title and a way out.
Item {
    id: sheet

    required property RegistryStore store
    property ContentViewState state
    signal done()

    implicitWidth: 420
    implicitHeight: 140

    Label {
        anchors.centerIn: parent
        text: sheet.objectName
    }
    SecondaryButtonStyle {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "Close"
        onClicked: sheet.done()
    }
}
