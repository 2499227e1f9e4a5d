import QtQuick
import QtQuick.Controls
import Imlet

// Where a reviewed value came from, as a small capsule: grey for a value
// filled in from a web page, green for one found in the project.
Rectangle {
    id: tag

    property string text

    readonly property color tint: tag.text === "autofilled" ? Theme.secondaryText : Theme.success

    visible: tag.text.length > 0
    implicitWidth: label.implicitWidth + 12
    implicitHeight: 16
    radius: 8
    color: Qt.rgba(tag.tint.r, tag.tint.g, tag.tint.b, 0.14)

    Label {
        id: label
        anchors.centerIn: parent
        text: tag.text
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.weight: Font.Medium
        color: tag.tint
    }
}
