import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Shows the one sheet or alert the window's state has in front, and tells
// the state when it is closed, whichever way.
Item {
    id: sheets
    anchors.fill: parent

    required property RegistryStore store
    required property ContentViewState state

Dialog {
    id: host
    objectName: "sheetHost"

    readonly property RegistryStore store: sheets.store
    readonly property ContentViewState state: sheets.state
    // What this dialog shows now; kept while it closes.
    property string kind: ""

    anchors.centerIn: parent
    modal: true
    // The sheets that are views of their own draw their own margins.
    padding: host.ownsFrame ? 0 : Theme.spaceXl
    readonly property bool ownsFrame: host.kind === "add" || host.kind === "firstRun" || host.kind === "bulkAdd"
                                      || host.kind === "editor" || host.kind === "dockGuide" || host.kind === "leftovers" || host.kind === "portConflict"
                                      || host.kind === "terminalQuestion" || host.kind === "chatLink" || host.kind === "addTeammate"
                                      || host.kind === "invite" || host.kind === "share" || host.kind === "feedback"
    onKindChanged: ownSheet.load()
    // The add sheet's Escape depends on its step, so the sheet handles it.
    // So does the invite popup, whose Escape is its step's cancel button.
    closePolicy: host.kind === "add" || host.kind === "invite" ? Popup.NoAutoClose : Popup.CloseOnEscape

    // Shows what the state has in front. A presentation that moved on while
    // this one is up closes it first; the next comes once it has gone.
    function follow() {
        // A sheet needs the window it is shown over.
        if (!sheets.Window.window)
            return
        const next = host.state.presentation
        if (host.visible) {
            if (next !== host.kind)
                host.close()
            return
        }
        host.kind = next
        if (next.length > 0)
            host.open()
    }

    Component.onCompleted: follow()
    Connections {
        target: sheets
        function onWindowChanged() {
            host.follow()
        }
    }
    Connections {
        target: host.state
        function onPresentationChanged() {
            host.follow()
        }
    }
    onClosed: {
        // Closed by the user (or by its own buttons) while it was still the
        // one in front: its reason is cleared now.
        if (host.kind.length > 0 && host.kind === host.state.presentation)
            host.state.dismiss(host.kind)
        host.kind = ""
        host.follow()
    }

    // One of these is visible; the layout gives the dialog its size.
    ColumnLayout {
        spacing: 0

        ColumnLayout {
            objectName: "errorAlert"
            visible: host.kind === "error"
            spacing: Theme.spaceMd
            Label {
                text: "Imlet"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "errorText"
                text: host.store.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.preferredWidth: 380
            }
            PrimaryButtonStyle {
                objectName: "errorOK"
                text: "OK"
                Layout.alignment: Qt.AlignRight
                onClicked: host.close()
            }
        }

        ColumnLayout {
            objectName: "removeConfirmation"
            visible: host.kind === "removeConfirmation"
            spacing: Theme.spaceMd
            Label {
                text: "Remove this imlet?"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Label {
                text: "Its project files stay where they are. If it has an app-menu launcher, that is removed too, since it only works through Imlet."
                wrapMode: Text.Wrap
                Layout.preferredWidth: 380
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: Theme.spaceSm
                SecondaryButtonStyle {
                    objectName: "removeCancel"
                    text: "Cancel"
                    onClicked: host.close()
                }
                PrimaryButtonStyle {
                    objectName: "removeConfirm"
                    text: "Remove Imlet"
                    onClicked: host.state.confirmRemove()
                }
            }
        }

        // The sheets that are views of their own, each made afresh when it
        // comes to the front, so it starts from its first step (or from the
        // conflict it shows).
        Loader {
            id: ownSheet
            visible: status === Loader.Ready

            function load() {
                switch (host.kind) {
                case "addTeammate":
                    return setSource("AddTeammateSheet.qml", {
                                         objectName: "addTeammateSheet",
                                         center: host.store.sharingCenter
                                     })
                case "portConflict":
                    return setSource("PortConflictSheet.qml", {
                                         objectName: "portConflictSheet",
                                         store: host.store,
                                         conflict: host.store.portConflict
                                     })
                case "terminalQuestion":
                    return setSource("TerminalQuestionSheet.qml", {
                                         objectName: "terminalQuestionSheet",
                                         store: host.store
                                     })
                case "chatLink":
                    return setSource("ChatLinkSheet.qml", {
                                         objectName: "chatLinkSheet",
                                         store: host.store,
                                         state: host.state,
                                         projectID: host.state.presentedProjectID
                                     })
                case "leftovers":
                    return setSource("LeftoversSheet.qml", {
                                         objectName: "leftoversSheet",
                                         store: host.store,
                                         state: host.state
                                     })
                case "add":
                    return setSource("AddImletSheet.qml", {
                                         objectName: "addImletSheet",
                                         store: host.store,
                                         state: host.state,
                                         initialURL: host.state.droppedURL
                                     })
                case "feedback":
                    return setSource("FeedbackSheet.qml", {
                                         objectName: "feedbackSheet",
                                         center: host.store.sharingCenter,
                                         receivedID: host.state.feedbackItemID
                                     })
                case "firstRun":
                    return setSource("FirstRunSheet.qml", {
                                         objectName: "firstRunSheet",
                                         store: host.store,
                                         state: host.state
                                     })
                case "bulkAdd":
                    return setSource("BulkAddSheet.qml", {
                                         objectName: "bulkAddSheet",
                                         store: host.store,
                                         state: host.state
                                     })
                case "editor":
                    return setSource("ProjectEditorSheet.qml", {
                                         objectName: "projectEditorSheet",
                                         store: host.store,
                                         state: host.state
                                     })
                case "share":
                    return setSource("ShareSheet.qml", {
                                         objectName: "shareSheet",
                                         store: host.store,
                                         projectID: host.state.presentedProject ? host.state.presentedProject.id : ""
                                     })
                case "invite":
                    return setSource("InvitePopup.qml", {
                                         objectName: "invitePopup",
                                         center: host.store.sharingCenter
                                     })
                case "dockGuide":
                    return setSource("DockGuideSheet.qml", {
                                         objectName: "dockGuideSheet",
                                         store: host.store,
                                         state: host.state
                                     })
                }
                source = ""
            }

            Connections {
                target: ownSheet.item
                ignoreUnknownSignals: true
                function onDone() {
                    host.close()
                }
            }
        }

        StandInSheet {
            visible: host.kind.length > 0 && host.kind !== "error" && host.kind !== "removeConfirmation"
                     && host.kind !== "portConflict" && host.kind !== "leftovers" && !host.ownsFrame
            kind: host.kind
            store: host.store
            state: host.state
            onDone: host.close()
        }
    }
}
}
