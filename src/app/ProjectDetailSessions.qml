import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The Sessions tab of an imlet's page until its list comes: what the tab
// will hold.
Item {
    id: sessions

    property string name

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 36
        anchors.rightMargin: 36
        anchors.topMargin: 18
        spacing: Theme.spaceSm

        Label {
            text: "Sessions"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Label {
            objectName: "projectDetailSessionsText"
            text: "The AI chat sessions that built " + sessions.name + " will be listed here, newest first, with a way to continue each one."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
