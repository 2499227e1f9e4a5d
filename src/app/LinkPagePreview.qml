import QtQuick
import Imlet

// The project page's picture of a link imlet, drawn as a small browser
// window: three dots and the link's host in an address pill over the
// link's picture area.
Item {
    id: preview

    property var project

    implicitWidth: 340
    implicitHeight: 28 + 196

    Accessible.role: Accessible.Graphic
    Accessible.name: pageState.accessibleName

    LinkPagePreviewState {
        id: pageState
        objectName: "linkPagePreviewState"
        project: preview.project
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.quaternaryFill
        opacity: 0.38
    }

    Item {
        objectName: "linkPageHeader"
        width: parent.width
        height: 28
        clip: true

        // Taller by the radius, so only its top corners show round.
        Rectangle {
            width: parent.width
            height: parent.height + 12
            radius: 12
            color: Theme.quaternaryFill
            opacity: 0.5
        }

        Row {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Repeater {
                model: 3
                Rectangle {
                    width: 7
                    height: 7
                    radius: 3.5
                    color: Theme.text
                    opacity: 0.18
                }
            }
        }

        Item {
            id: pill
            objectName: "linkAddressPill"

            // Clear of the dots on either side.
            readonly property real contentLimit: parent.width - 2 * (10 + 44) - 20

            anchors.centerIn: parent
            width: lockGlyph.implicitWidth + 5 + hostLabel.width + 20
            height: 18

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Theme.quaternaryFill
                opacity: 0.6
            }
            Text {
                id: lockGlyph
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: Symbols.glyph("lock.fill")
                font.family: Symbols.fontFamily
                font.pixelSize: 7
                color: Theme.text
            }
            Text {
                id: hostLabel
                objectName: "linkHostText"
                x: lockGlyph.x + lockGlyph.implicitWidth + 5
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, pill.contentLimit - lockGlyph.implicitWidth - 5)
                text: pageState.hostText
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Theme.text
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    LinkPreviewView {
        objectName: "linkPagePicture"
        y: 28
        width: parent.width
        height: parent.height - 28
        project: preview.project
        bottomRadius: 12
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.09)
    }
}
