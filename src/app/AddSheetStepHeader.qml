import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The title and the short line under it at the top of most add steps.
ColumnLayout {
    id: header

    property string title
    property string subtitle

    spacing: 4
    Layout.fillWidth: true
    Layout.leftMargin: 24
    Layout.rightMargin: 24
    Layout.topMargin: 22
    Layout.bottomMargin: 16

    Label {
        objectName: "stepTitle"
        text: header.title
        textFormat: Text.PlainText
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: Theme.text
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    Label {
        objectName: "stepSubtitle"
        visible: header.subtitle.length > 0
        text: header.subtitle
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
}
