import QtQuick
import Imlet

// A person's initials on a tinted circle.
Item {
    id: avatar

    property string name
    property real size: 32

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        objectName: "avatarCircle"
        anchors.fill: parent
        radius: width / 2
        color: Theme.accent
        opacity: 0.18
    }

    // Made from a peer's name: never read as markup.
    Text {
        objectName: "avatarInitials"
        anchors.centerIn: parent
        text: NetworkKit.initials(avatar.name)
        textFormat: Text.PlainText
        font.pixelSize: avatar.size * 0.36
        font.weight: Font.DemiBold
        color: Theme.accent
    }
}
