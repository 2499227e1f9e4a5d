pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The Sessions tab of an imlet's page: the current session on a card and the
// earlier ones on a timeline, or, without any, how sessions get here. The
// page makes it afresh each time the tab is chosen, so it starts with
// nothing selected and five earlier sessions shown. The rules live in
// SessionsTabModel.
Item {
    id: tab
    objectName: "sessionsTabView"

    required property RegistryStore store
    // The window's state: its undo history and its chat-link sheet.
    property ContentViewState state
    // The imlet's id as its upper-case text.
    required property string projectID

    readonly property SessionsTabModel tabModel: tabModel

    SessionsTabModel {
        id: tabModel
        objectName: "sessionsTabModel"
        store: tab.store
        projectID: tab.projectID
        undoStack: tab.state ? tab.state.undoStack : null
        active: tab.visible
    }
    // An unloaded tab stops binding before it is deleted: it lets go of
    // the keys at once.
    Component.onDestruction: tabModel.active = false

    function addChatLink() {
        if (tab.state)
            tab.state.addChatLink(tab.projectID)
    }

    // No session yet: how they get here.
    ColumnLayout {
        objectName: "sessionsEmptyState"
        visible: !tabModel.hasSessions
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 48
        spacing: 0

        onVisibleChanged: {
            if (visible)
                tabModel.readEmptyCommand()
        }
        Component.onCompleted: {
            if (visible)
                tabModel.readEmptyCommand()
        }

        Text {
            text: Symbols.glyph("clock.arrow.circlepath")
            font.family: Symbols.fontFamily
            font.pixelSize: 32
            color: Theme.tertiaryText
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: "No Sessions Yet"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.bottomMargin: 6
        }
        Text {
            objectName: "sessionsEmptyHint"
            text: tabModel.emptyHint
            font.pixelSize: 12
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.maximumWidth: 320
            Layout.preferredWidth: 320
            Layout.alignment: Qt.AlignHCenter
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 14
            Layout.alignment: Qt.AlignHCenter

            SecondaryButtonStyle {
                objectName: "sessionsCopyCommand"
                visible: tabModel.emptyCommand.length > 0
                text: "Copy " + tabModel.emptyCommand
                onClicked: tabModel.copy(tabModel.emptyCommand)
            }
            SecondaryButtonStyle {
                objectName: "sessionsEmptyAddChatLink"
                text: "Add Chat Link…"
                onClicked: tab.addChatLink()
            }
        }
    }

    ScrollView {
        id: scroller
        objectName: "sessionsList"
        visible: tabModel.hasSessions
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            width: Math.min(scroller.availableWidth, 760)
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 6

                Item {
                    Layout.fillWidth: true
                }
                LinkButtonStyle {
                    objectName: "sessionsAddChatLink"
                    text: "Add Chat Link…"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: tabModel.addChatLinkHelp
                    onClicked: tab.addChatLink()
                }
            }

            SessionCard {
                visible: tabModel.hasCurrent
                tabModel: tabModel
            }

            RowLayout {
                objectName: "sessionsEarlierHeader"
                visible: tabModel.earlierCount > 0
                spacing: 6
                Layout.topMargin: tabModel.hasCurrent ? 20 : 0
                Layout.bottomMargin: 6

                Text {
                    objectName: "sessionsSectionTitle"
                    text: tabModel.sectionTitle
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                }
                Text {
                    objectName: "sessionsEarlierCount"
                    text: tabModel.earlierCount
                    font.pixelSize: 11
                    color: Theme.tertiaryText
                }
            }

            Repeater {
                model: tabModel.earlierRows
                delegate: SessionRow {
                    tabModel: tabModel
                }
            }

            LinkButtonStyle {
                objectName: "sessionsShowMore"
                visible: tabModel.hiddenCount > 0
                text: tabModel.showMoreTitle
                Layout.leftMargin: 37
                Layout.topMargin: 4
                onClicked: tabModel.showAll = true
            }

            Item {
                implicitHeight: 24
            }
        }
    }

    // "Resume This Session…" asks first: an older conversation may work
    // from older code.
    Dialog {
        id: resumeConfirmation
        objectName: "sessionsResumeConfirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 20
        visible: tabModel.resumeTargetID.length > 0
        onClosed: tabModel.cancelResume()

        ColumnLayout {
            spacing: 12

            Label {
                text: "Resume this older session?"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "sessionsResumeMessage"
                text: tabModel.resumeMessage
                wrapMode: Text.Wrap
                Layout.preferredWidth: 340
            }
            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignRight

                SecondaryButtonStyle {
                    objectName: "sessionsResumeCancel"
                    text: "Cancel"
                    onClicked: tabModel.cancelResume()
                }
                PrimaryButtonStyle {
                    objectName: "sessionsResumeConfirm"
                    text: "Resume"
                    onClicked: tabModel.confirmResume()
                }
            }
        }
    }

    // The note of one session.
    Dialog {
        id: noteEditor
        objectName: "sessionsNoteEditor"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 20
        visible: tabModel.noteTargetID.length > 0
        onClosed: tabModel.cancelNote()
        onOpened: noteField.forceActiveFocus()

        ColumnLayout {
            spacing: 12

            Label {
                text: "Note"
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "sessionsNoteSubtitle"
                text: tabModel.noteSubtitle
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.maximumWidth: 320
            }
            TextField {
                id: noteField
                objectName: "sessionsNoteField"
                placeholderText: "e.g. Demo for Sam"
                text: tabModel.noteText
                onTextEdited: tabModel.noteText = text
                onAccepted: tabModel.saveNote()
                Keys.onEscapePressed: tabModel.cancelNote()
                Layout.preferredWidth: 320
            }
            RowLayout {
                spacing: 8
                Layout.alignment: Qt.AlignRight

                SecondaryButtonStyle {
                    objectName: "sessionsNoteCancel"
                    text: "Cancel"
                    onClicked: tabModel.cancelNote()
                }
                PrimaryButtonStyle {
                    objectName: "sessionsNoteSave"
                    text: "Save"
                    onClicked: tabModel.saveNote()
                }
            }
        }
    }
}
