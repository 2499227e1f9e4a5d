import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder: a person's round picture, their initial.
Rectangle {
    id: avatar

    property string name
    property real size: 32

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: Theme.quaternaryFill

    Label {
        anchors.centerIn: parent
        text: avatar.name.length > 0 ? avatar.name.charAt(0) : ""
        textFormat: Text.PlainText
    }
}
