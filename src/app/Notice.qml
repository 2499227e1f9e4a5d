import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// A warning card of the network pages: a symbol, what happened, and what
// can be done about it.
Item {
    id: notice

    // A symbol name of the symbol table.
    property string icon
    property string title
    property string text
    // The trailing control, given as the card's child.
    default property alias action: actionSlot.data

    implicitHeight: layout.implicitHeight + 28
    implicitWidth: layout.implicitWidth + 28

    Rectangle {
        objectName: "noticeBackground"
        anchors.fill: parent
        radius: Theme.radiusLg
        color: Theme.busy
        opacity: 0.1
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Text {
            objectName: "noticeSymbol"
            text: Symbols.glyph(notice.icon)
            font.family: Symbols.fontFamily
            font.pixelSize: 16
            color: Theme.busy
            Layout.alignment: Qt.AlignTop
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true

            Label {
                color: Theme.text
                objectName: "noticeTitle"
                text: notice.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "noticeText"
                text: notice.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        Item {
            Layout.minimumWidth: 12
        }

        Item {
            id: actionSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
