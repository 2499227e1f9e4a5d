import QtQuick
import QtQuick.Layouts
import Imlet

// One of the notices at the top of an imlet's overview: a symbol, a title
// over its explanation, and the buttons that deal with it, on a tinted card.
Item {
    id: banner

    property string symbol
    property color symbolColor: Theme.secondaryText
    property string title
    property string explanation
    // The explanation as program text: smaller, monospaced, two lines at most.
    property bool monoExplanation: false
    property color fill: Theme.quaternaryFill
    property real fillOpacity: 1
    // Items under the explanation, such as a hint.
    property alias below: belowHolder.data
    property bool hasBelow: false
    // The buttons, from the leading end of their row.
    default property alias buttons: buttonRow.data

    implicitHeight: row.implicitHeight + 28

    // Holds the application's ordinary face.
    TextMetrics {
        id: plainFace
    }
    Layout.fillWidth: true

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusLg
        color: banner.fill
        opacity: banner.fillOpacity
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Text {
            text: Symbols.glyph(banner.symbol)
            font.family: Symbols.fontFamily
            font.pixelSize: 18
            color: banner.symbolColor
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter

            Text {
                objectName: "bannerTitle"
                text: banner.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                objectName: "bannerExplanation"
                text: banner.explanation
                textFormat: Text.PlainText
                visible: text.length > 0
                font.family: banner.monoExplanation ? Theme.mono.family : plainFace.font.family
                font.pixelSize: banner.monoExplanation ? 11 : 12
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                maximumLineCount: banner.monoExplanation ? 2 : 1000
                elide: banner.monoExplanation ? Text.ElideRight : Text.ElideNone
                Layout.fillWidth: true
            }
            ColumnLayout {
                id: belowHolder
                visible: banner.hasBelow
                spacing: 0
                Layout.fillWidth: true
            }
        }

        Item {
            Layout.minimumWidth: 12
            Layout.preferredWidth: 12
        }

        RowLayout {
            id: buttonRow
            spacing: 8
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
