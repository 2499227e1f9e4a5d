import QtQuick
import QtQuick.Controls
import Imlet

// A checkbox drawn in the theme's colours, so it is dark in dark mode. Its
// title may be hidden and still names it for assistive tools. A click only
// asks for the other state; the box shows what its `checked` binding reads
// back, so a change the model held back leaves it as it was.
CheckBox {
    id: box

    property bool showsTitle: true

    // The user asks for `on`.
    signal flipped(bool on)

    checkable: false
    onClicked: box.flipped(!box.checked)

    font.pixelSize: 12
    spacing: 6
    padding: 0
    implicitWidth: box.showsTitle ? implicitContentWidth : indicator.implicitWidth
    implicitHeight: Math.max(indicator.implicitHeight, box.showsTitle ? implicitContentHeight : 0)
    Accessible.name: box.text

    indicator: Rectangle {
        objectName: "checkIndicator"
        x: box.leftPadding
        y: (box.height - height) / 2
        implicitWidth: 14
        implicitHeight: 14
        radius: 3
        color: box.checked ? Theme.accent : (Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : "white")
        border.width: box.checked ? 0 : 1
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.6)
        opacity: box.enabled ? 1 : 0.4

        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: Symbols.glyph("checkmark")
            font.family: Symbols.fontFamily
            font.pixelSize: 12
            color: "white"
        }
    }

    contentItem: Text {
        visible: box.showsTitle
        leftPadding: box.showsTitle ? box.indicator.width + box.spacing : 0
        text: box.showsTitle ? box.text : ""
        textFormat: Text.PlainText
        font: box.font
        color: box.enabled ? Theme.text : Theme.tertiaryText
        verticalAlignment: Text.AlignVCenter
    }
}
