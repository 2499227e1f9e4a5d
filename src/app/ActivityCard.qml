pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Imlet

// The card on an imlet's page that shows who looks at the shared imlet and
// what its viewers wrote: up to five viewers, then the six newest notes and
// the control that hands the unsent ones to the AI tool, which asks before
// anything goes. A viewer opens the person popover, a note the note
// popover. The rules are ActivityCardModel's.
Item {
    id: card
    objectName: "activityCard"

    required property RegistryStore store
    // The imlet's id, as QML reads ids.
    required property string imletID
    property string imletName: "this imlet"
    // Title of the control that hands notes to the AI tool; empty hides it.
    property string sendTitle
    property bool canResume: false

    readonly property ActivityCardModel model: activity
    // The page shows the card only while there are viewers or notes.
    readonly property bool shown: activity.shown

    // The page's handler for every viewer.
    signal showAllRequested()

    implicitWidth: column.implicitWidth + 36
    implicitHeight: column.implicitHeight + 36

    ActivityCardModel {
        id: activity
        objectName: "activityCardModel"
        store: card.store
        imletID: card.imletID
        sendTitle: card.sendTitle
    }

    function openPerson(row: Item) {
        activity.person = (row as ActivityCardViewerRow).viewerID
        const at = row.mapToItem(card, row.width, row.height / 2)
        personPopover.x = at.x + 10
        personPopover.y = at.y - personPopover.implicitHeight / 2
        personPopover.open()
    }

    function openNote(row: Item) {
        activity.shownNote = (row as ActivityCardNoteRow).noteID
        const at = row.mapToItem(card, 0, 0)
        notePopover.x = at.x - notePopover.width - 10
        notePopover.y = at.y
        notePopover.open()
    }

    // The confirmation that shows the whole prompt; only its "Send" hands
    // the notes over.
    function handOver(resume: bool) {
        handOverHost.setSource("FeedbackHandOverDialog.qml",
                               {store: card.store, imletID: card.imletID, resume: resume})
        const dialog = handOverHost.item as T.Popup
        if (dialog)
            dialog.open()
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.quaternaryFill
        opacity: 0.38
    }

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: Math.max(0, card.width - 36)
        spacing: 11

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Text {
                text: "Activity"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
                Layout.alignment: Qt.AlignVCenter
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "activityViewing"
                visible: text.length > 0
                text: activity.viewingText
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.live
                Layout.alignment: Qt.AlignVCenter
            }
        }

        Repeater {
            model: activity.viewers
            delegate: ActivityCardViewerRow {
                required property var modelData
                viewer: modelData
                liveState: activity.liveState
                Layout.fillWidth: true
                onClicked: card.openPerson(this)
            }
        }

        LinkButtonStyle {
            objectName: "activityShowAll"
            visible: activity.showAllText.length > 0
            text: activity.showAllText
            font.pixelSize: 11
            onClicked: card.showAllRequested()
        }

        Rectangle {
            objectName: "activityDivider"
            visible: activity.dividerShown
            implicitHeight: 1
            color: Theme.tertiaryText
            opacity: 0.5
            Layout.fillWidth: true
        }

        Repeater {
            model: activity.notes
            delegate: ActivityCardNoteRow {
                required property var modelData
                note: modelData
                Layout.fillWidth: true
                onClicked: card.openNote(this)
                onMenuRequested: (at) => {
                    noteMenu.noteID = noteID
                    noteMenu.popup(this, at.x, at.y)
                }
            }
        }

        RowLayout {
            visible: activity.sendShown
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            ActivityCardSendControl {
                title: card.sendTitle
                canResume: card.canResume
                onSend: (resume) => card.handOver(resume)
            }
        }

        Text {
            text: "Only you see this."
            font.pixelSize: 10
            color: Theme.tertiaryText
        }
    }

    Menu {
        id: noteMenu
        objectName: "noteMenu"

        property string noteID

        MenuItem {
            objectName: "removeNote"
            text: "Remove Note"
            palette.windowText: Theme.failure
            onTriggered: activity.removeNote(noteMenu.noteID)
        }
    }

    ActivityCardPersonPopover {
        id: personPopover
        model: activity
        imletName: card.imletName
    }

    ActivityCardNotePopover {
        id: notePopover
        model: activity
    }

    Loader {
        id: handOverHost
        objectName: "handOverHost"
    }
}
