import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder: the icon of an imlet someone shares.
Rectangle {
    id: icon

    // A map from SharingValues.info (id, name, summary, kind, icon…).
    property var info: ({})
    property real size: 32

    implicitWidth: size
    implicitHeight: size
    radius: size * 0.24
    color: Theme.quaternaryFill

    Label {
        anchors.centerIn: parent
        text: icon.info && icon.info.name ? icon.info.name.charAt(0) : ""
        textFormat: Text.PlainText
    }
}
