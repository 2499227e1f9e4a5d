import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// A session's commit on its card: how far the project has come since, the
// change view of the session, and the commit to copy. A session whose stored
// commit is no commit shows none of it.
ColumnLayout {
    id: line
    objectName: "sessionChangesLine"

    required property RegistryStore store
    // The imlet's id, as QML reads ids, and the session's.
    required property string imletID
    required property string sessionID

    spacing: 6

    SessionChangesState {
        id: changes
        store: line.store
        imletId: line.imletID
        sessionId: line.sessionID
    }

    RowLayout {
        objectName: "sessionChangesBadge"
        visible: changes.distanceText.length > 0
        spacing: 5

        Text {
            text: Symbols.glyph("arrow.triangle.branch")
            font.family: Symbols.fontFamily
            font.pixelSize: 14
            color: Theme.secondaryText
        }
        Text {
            objectName: "sessionChangesBadgeText"
            text: changes.distanceText
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    RowLayout {
        visible: changes.hasCommit
        spacing: 8

        SecondaryButtonStyle {
            objectName: "sessionShowChanges"
            text: "Show Changes"
            ToolTip.visible: hovered
            ToolTip.text: changes.showChangesTip
            onClicked: changes.showChanges(false)
        }
        AbstractButton {
            id: commitButton
            objectName: "sessionCommitButton"
            text: changes.shortCommit
            font.family: Theme.mono.family
            font.pixelSize: 11
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            ToolTip.visible: hovered
            ToolTip.text: changes.commitTip
            Accessible.name: changes.commitTip
            onClicked: changes.copyCommit()
            contentItem: Text {
                text: commitButton.text
                textFormat: Text.PlainText
                font: commitButton.font
                color: Theme.secondaryText
                opacity: commitButton.down ? 0.6 : 1
            }
        }
        Text {
            objectName: "sessionUncommitted"
            visible: changes.showsUncommitted
            text: "+ changes not yet committed"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            ToolTip.visible: uncommittedHover.hovered
            ToolTip.text: "This session ended with file changes that weren't committed to Git yet"

            HoverHandler {
                id: uncommittedHover
            }
        }
    }
}
