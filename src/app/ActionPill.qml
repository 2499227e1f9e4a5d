import QtQuick
import QtQuick.Controls
import Imlet

// The start, stop or open button of one imlet, on cards, icon tiles, list
// rows and the tray panel's rows. Draws nothing and takes no room when the
// imlet cannot be launched.
Button {
    id: pill
    objectName: "actionPill"

    property bool shown: true
    // The title is the button's own text and the symbol is kept by its
    // glyph: a pill handed on to another imlet then makes nothing for the
    // script engine to collect.
    property alias title: pill.text
    property alias symbol: symbolGlyph.name
    // Running: drawn quiet, as the button that stops it.
    property bool stops: false
    property string help

    visible: pill.shown
    implicitHeight: pill.shown ? 24 : 0
    implicitWidth: pill.shown ? implicitContentWidth + leftPadding + rightPadding : 0
    leftPadding: 11
    rightPadding: 11
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    font.pixelSize: 11
    font.weight: Font.Bold
    Accessible.name: pill.help
    ToolTip.text: pill.help
    ToolTip.visible: pill.hovered && pill.help.length > 0
    ToolTip.delay: 600

    readonly property color ink: pill.stops ? Theme.text : "white"

    SymbolGlyph {
        id: symbolGlyph
    }

    contentItem: Row {
        spacing: 4

        Text {
            objectName: "actionPillSymbol"
            anchors.verticalCenter: parent.verticalCenter
            text: symbolGlyph.glyph
            font.family: Symbols.fontFamily
            font.pixelSize: 11
            color: pill.ink
        }
        Text {
            objectName: "actionPillTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            textFormat: Text.PlainText
            font: pill.font
            color: pill.ink
        }
    }
    background: Rectangle {
        radius: height / 2
        color: pill.stops ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, pill.down ? 0.16 : 0.1)
                          : (pill.down ? Qt.darker(Theme.accent, 1.12) : Theme.accent)
        opacity: pill.enabled ? 1 : 0.5
    }
}
