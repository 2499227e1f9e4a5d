import QtQuick
import Imlet

// Who a viewer row stands for at a glance: a phone's symbol on a grey
// circle, or a person's first letter on the accent colour.
Item {
    id: badge

    property bool isPhone: false
    // The first character of the name, upper-cased; a peer's, so plain text.
    property string initial

    implicitWidth: 24
    implicitHeight: 24
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: badge.isPhone ? Theme.secondaryText : Theme.accent
        opacity: badge.isPhone ? 0.25 : 0.85
    }
    Text {
        objectName: "badgeSymbol"
        visible: badge.isPhone
        anchors.centerIn: parent
        text: Symbols.glyph("iphone")
        font.family: Symbols.fontFamily
        font.pixelSize: 13
        color: Theme.secondaryText
    }
    Text {
        objectName: "badgeInitial"
        visible: !badge.isPhone
        anchors.centerIn: parent
        text: badge.initial
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.Bold
        color: "white"
    }
}
