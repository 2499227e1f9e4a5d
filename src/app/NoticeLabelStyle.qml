import QtQuick
import QtQuick.Layouts
import Imlet

// A short confirmation: a green symbol, then its text in the default colour.
RowLayout {
    id: notice

    property string title
    property string symbol: "checkmark.circle.fill"
    property alias font: titleText.font

    spacing: 7

    Text {
        objectName: "noticeSymbol"
        text: Symbols.glyph(notice.symbol)
        font.family: Symbols.fontFamily
        font.pixelSize: Math.round(titleText.fontInfo.pixelSize * 1.25)
        color: Theme.success
        Layout.alignment: Qt.AlignVCenter
    }
    Text {
        id: titleText
        objectName: "noticeTitle"
        text: notice.title
        textFormat: Text.PlainText
        color: Theme.text
        Layout.alignment: Qt.AlignVCenter
    }
}
