import QtQuick
import QtQuick.Layouts
import Imlet

// Says that the maker has paused sharing for everyone, with the maker's own
// words when there are any. Takes no room while sharing runs.
Item {
    id: notice

    // The one pause of the process; tests hand in one of their own.
    property SharingPause pause: SharingPause
    readonly property bool paused: notice.pause !== null && notice.pause.isPaused

    visible: paused
    implicitWidth: paused ? row.implicitWidth + 24 : 0
    implicitHeight: paused ? row.implicitHeight + 24 : 0

    Rectangle {
        objectName: "pauseBackground"
        anchors.fill: parent
        radius: 10
        color: Theme.busy
        opacity: 0.1
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Text {
            objectName: "pauseSymbol"
            text: Symbols.glyph("pause.circle.fill")
            font.family: Symbols.fontFamily
            font.pixelSize: 16
            color: Theme.busy
            Layout.alignment: Qt.AlignTop
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop

            Text {
                objectName: "pauseTitle"
                text: notice.pause ? notice.pause.title : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            // The maker's words come from the feed: shown as they are, never
            // as markup.
            Text {
                objectName: "pauseBanner"
                text: notice.pause ? notice.pause.bannerText : ""
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
