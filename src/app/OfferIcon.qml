import QtQuick
import Imlet

// The icon of an invite: the offered imlet's, or the inviter's initials.
Item {
    id: icon

    property string inviterName
    // The offered imlet as SharingValues.info gives it; undefined for an
    // invite that only connects.
    property var offer
    property real size: 32

    implicitWidth: size
    implicitHeight: size

    Avatar {
        objectName: "offerAvatar"
        visible: !icon.offer
        name: icon.inviterName
        size: icon.size
    }
    SharedImletIcon {
        objectName: "offerImletIcon"
        visible: !!icon.offer
        info: icon.offer ? icon.offer : ({})
        size: icon.size
    }
}
