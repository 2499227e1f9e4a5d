import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The details line of a session: who it was with, when (rows), its branch
// (card), its commit to copy, its note, and whether it can be resumed
// (rows). Every text here comes from the registry and is shown plain.
RowLayout {
    id: details

    property SessionsTabModel tabModel
    // The session's values as the model gives them.
    property var session: ({})
    // The rows' short form; the card's long one otherwise.
    property bool compact: false
    property int size: compact ? 11 : 12

    spacing: 5

    component Dot: Text {
        text: "·"
        color: Theme.tertiaryText
    }

    Text {
        visible: !details.compact
        text: Symbols.glyph(details.session?.symbol ?? "terminal")
        font.family: Symbols.fontFamily
        font.pixelSize: details.size + 2
        color: details.session?.warmSymbol === true ? Theme.warm : Theme.secondaryText
    }
    Text {
        objectName: "sessionProvider"
        text: details.session?.providerName ?? ""
        textFormat: Text.PlainText
        font.pixelSize: details.size
        color: Theme.secondaryText
    }
    Dot {
        font.pixelSize: details.size
        visible: details.compact
    }
    Text {
        objectName: "sessionDate"
        visible: details.compact
        text: details.session?.dateText ?? ""
        textFormat: Text.PlainText
        font.pixelSize: details.size
        color: Theme.secondaryText
    }
    Dot {
        font.pixelSize: details.size
        visible: !details.compact && (details.session?.branch ?? "").length > 0
    }
    Text {
        visible: !details.compact && (details.session?.branch ?? "").length > 0
        text: Symbols.glyph("arrow.triangle.branch")
        font.family: Symbols.fontFamily
        font.pixelSize: details.size + 1
        color: Theme.secondaryText
    }
    Text {
        objectName: "sessionBranch"
        visible: !details.compact && (details.session?.branch ?? "").length > 0
        text: details.session?.branch ?? ""
        textFormat: Text.PlainText
        font.pixelSize: details.size
        color: Theme.secondaryText
    }
    Dot {
        font.pixelSize: details.size
        visible: details.session?.hasCommit === true
    }
    AbstractButton {
        id: commitButton
        objectName: "sessionCommitButton"
        visible: details.session?.hasCommit === true
        text: details.session?.shortCommit ?? ""
        hoverEnabled: true
        implicitWidth: implicitContentWidth
        implicitHeight: implicitContentHeight
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: details.session?.commitTip ?? ""
        Accessible.name: details.session?.commitTip ?? ""
        onClicked: details.tabModel.copy(details.session?.commit ?? "")
        contentItem: Text {
            text: commitButton.text
            textFormat: Text.PlainText
            font.family: Theme.mono.family
            font.pixelSize: details.size - 1
            color: Theme.secondaryText
            opacity: commitButton.down ? 0.6 : 1
        }
    }
    Text {
        objectName: "sessionUncommitted"
        visible: !details.compact && details.session?.uncommitted === true
        text: "+ changes not yet committed"
        font.pixelSize: details.size
        color: Theme.secondaryText
        ToolTip.visible: uncommittedHover.hovered
        ToolTip.delay: 600
        ToolTip.text: "This session ended with file changes that weren't committed to Git yet"

        HoverHandler {
            id: uncommittedHover
        }
    }
    Dot {
        font.pixelSize: details.size
        visible: details.session?.hasNote === true
    }
    Text {
        visible: details.session?.hasNote === true
        text: Symbols.glyph("note.text")
        font.family: Symbols.fontFamily
        font.pixelSize: details.size + 1
        color: Theme.secondaryText
    }
    Text {
        objectName: "sessionNote"
        visible: details.session?.hasNote === true
        text: details.session?.note ?? ""
        textFormat: Text.PlainText
        font.pixelSize: details.size
        color: Theme.secondaryText
        elide: Text.ElideRight
        maximumLineCount: 1
        Layout.maximumWidth: 260
    }
    Dot {
        font.pixelSize: details.size
        visible: details.compact && details.session?.cantResume === true
    }
    Text {
        objectName: "sessionCantResume"
        visible: details.compact && details.session?.cantResume === true
        text: "Can't be resumed"
        font.pixelSize: details.size
        color: Theme.tertiaryText
    }
}
