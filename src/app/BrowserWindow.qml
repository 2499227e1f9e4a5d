import QtQuick
import Imlet

// A small browser window drawn around an imlet's page: three dots, the
// address in a capsule, and the content below.
Item {
    id: frame
    objectName: "browserWindow"

    property alias address: addressText.text
    // The dot before the address; the lock shows while there is none.
    property bool hasDot: false
    property color dotColor: "transparent"
    property bool dimmed: false
    // A faint sheen over the content, for a page there is no picture of.
    property bool sheen: false
    default property alias content: area.data

    SymbolGlyph {
        id: markGlyph
        name: frame.hasDot ? "circle.fill" : "lock.fill"
    }

    // The soft shadow, the shade, the bar and its dots and the faint edge,
    // painted once per window size and sheen. The shadow reaches 24 beyond
    // the window, 30 below it.
    Image {
        x: -24
        y: -24
        width: frame.width + 48
        height: frame.height + 48 + 6
        source: frame.width > 0 && frame.height > 0
                ? "image://iconface/window/" + frame.width + "/" + frame.height + (frame.sheen ? "/sheen" : "") : ""
        sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
    }

    Item {
        id: body
        anchors.fill: parent

        Item {
            id: bar
            width: parent.width
            height: 28

            // The bar's three dots end at 40, the spot after the address
            // at 40 from the right: the address sits in the middle, with
            // at least 8 clear on each side.
            Rectangle {
                objectName: "browserAddress"
                visible: frame.address.length > 0
                anchors.centerIn: parent
                height: 18
                width: Math.min(addressLine.implicitWidth + 20, bar.width - 2 * (40 + 5 + 8 + 5))
                radius: 9
                color: Qt.rgba(0, 0, 0, 0.22)
                clip: true

                Row {
                    id: addressLine
                    anchors.centerIn: parent
                    spacing: 4

                    Text {
                        objectName: "browserAddressMark"
                        anchors.verticalCenter: parent.verticalCenter
                        text: markGlyph.glyph
                        font.family: Symbols.fontFamily
                        font.pixelSize: frame.hasDot ? 6 : 8
                        color: frame.hasDot ? frame.dotColor : Qt.rgba(1, 1, 1, 0.6)
                    }
                    Text {
                        id: addressText
                        objectName: "browserAddressText"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: Qt.rgba(1, 1, 1, frame.dimmed ? 0.55 : 0.85)
                    }
                }
            }
        }
        Item {
            id: area
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
        }
    }
}
