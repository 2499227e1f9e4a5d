import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One way on from the unclear step: a symbol in a tinted square, a title
// with a line under it, and a chevron; the whole row is the button.
AbstractButton {
    id: row

    property string symbol
    property string detail

    hoverEnabled: true
    padding: 12
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Layout.fillWidth: true

    background: Rectangle {
        radius: 12
        color: Theme.quaternaryFill
        opacity: row.hovered ? 1 : 0.5
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: 9
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
            Text {
                anchors.centerIn: parent
                text: Symbols.glyph(row.symbol)
                font.family: Symbols.fontFamily
                font.pixelSize: 19
                color: Theme.accent
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                objectName: "choiceTitle"
                text: row.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Label {
                objectName: "choiceDetail"
                text: row.detail
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Text {
            text: Symbols.glyph("chevron.right")
            font.family: Symbols.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.tertiaryText
        }
    }
}
