import QtQuick
import Imlet

// The icon of an imlet someone shares: the picture that came with it when
// it passes the wire limits, else the placeholder of its stand-in record,
// the initial on the hue of its id.
Item {
    id: icon

    // A map from SharingValues.info (id, name, summary, kind, icon…).
    property var info: ({})
    property real size: 32

    readonly property real cornerRadius: size * 0.24
    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property string source: SharedImletIconLook.source(icon.info ?? {}, Math.ceil(icon.size * icon.pixelRatio),
                                                                Math.round(icon.cornerRadius * icon.pixelRatio))
    readonly property bool showsPicture: picture.status === Image.Ready

    implicitWidth: size
    implicitHeight: size

    Image {
        id: picture
        objectName: "sharedIconPicture"
        anchors.fill: parent
        source: icon.source
        visible: icon.showsPicture
        smooth: true
        mipmap: false
        asynchronous: false
        fillMode: Image.Stretch
    }

    ProjectIcon {
        objectName: "sharedIconPlaceholder"
        anchors.fill: parent
        visible: !icon.showsPicture
        size: icon.size
        cornerRadius: icon.cornerRadius
        iconPath: ""
        initial: SharedImletIconLook.initial(icon.info ?? {})
        hue: SharedImletIconLook.hue(icon.info ?? {})
    }

    Rectangle {
        anchors.fill: parent
        visible: icon.showsPicture
        radius: icon.cornerRadius
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
