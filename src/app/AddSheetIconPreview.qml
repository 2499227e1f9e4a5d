import QtQuick
import Imlet

// The icon the new imlet will have, with its soft shadow: the detection's
// picture, else its initial on the colour its id gives it.
Item {
    id: preview

    required property AddImletSheetState sheetState
    property real size: 52

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        x: 0
        y: 3
        width: preview.size
        height: preview.size
        radius: preview.size * 0.225
        color: Qt.rgba(0, 0, 0, 0.2)
        opacity: 0.5
    }
    ProjectIcon {
        objectName: "iconPreview"
        size: preview.size
        cornerRadius: preview.size * 0.225
        iconPath: preview.sheetState.iconPath
        initial: preview.sheetState.iconInitial
        hue: preview.sheetState.iconHue
    }
}
