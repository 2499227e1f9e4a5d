pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Imlet

// The imlet page's row of actions at one compactness level (0 shows every
// title, 3 the fewest): the file-or-link bar for imlets that open a file or
// a web address, the runnable bar for the others, each ending with "More
// actions". What the bar holds is ActionBarModel's; this only places it.
// Its implicit width is the one-row width, so the page can pick the first
// level that fits; with `wraps` the buttons flow over as many rows as the
// bar's width needs.
Item {
    id: bar

    property ProjectDetailState pageState
    property RegistryStore store
    property int level: 0
    // The most compact form, wrapped over several rows.
    property bool wraps: false
    // Whether this is the bar the page shows: only that one takes
    // Ctrl+Return and opens the phone popover. A page that keeps a bar at
    // every level to measure them may hide the others; a hidden bar keeps
    // its implicit width.
    property bool active: true

    readonly property ActionBarModel model: barModel
    // The model's buttons by id; one the bar lacks is undefined.
    readonly property var buttons: barModel.buttons
    // The width of all the buttons in one row.
    readonly property real idealWidth: {
        const widths = [primary.present ? primary.implicitWidth : -1,
                        open.present ? open.implicitWidth : -1,
                        pill.present ? pill.implicitWidth : -1,
                        address.present ? address.implicitWidth : -1,
                        aiFile.present ? aiFile.implicitWidth : -1,
                        aiSession.present ? aiSession.implicitWidth : -1,
                        showInFiles.present ? showInFiles.implicitWidth : -1,
                        editor.present ? editor.implicitWidth : -1,
                        terminal.present ? terminal.implicitWidth : -1,
                        more.implicitWidth]
        let total = 0
        let shown = 0
        for (const width of widths) {
            if (width >= 0) {
                total += width
                shown += 1
            }
        }
        return shown > 0 ? total + flow.spacing * (shown - 1) : 0
    }

    // What only the page can do.
    signal launchRequested()
    signal openURLRequested(url address)
    signal revealRequested()
    signal revealLogRequested()
    signal shortcutRequested()
    signal editRequested()
    signal editFieldRequested(string field)
    signal deleteRequested()
    signal shareRequested()

    implicitWidth: idealWidth
    implicitHeight: flow.implicitHeight

    ActionBarModel {
        id: barModel
        pageState: bar.pageState
        level: bar.level
        onLaunchRequested: bar.launchRequested()
        onOpenURLRequested: address => bar.openURLRequested(address)
        onRevealRequested: bar.revealRequested()
        onRevealLogRequested: bar.revealLogRequested()
        onShortcutRequested: bar.shortcutRequested()
        onEditRequested: bar.editRequested()
        onEditFieldRequested: field => bar.editFieldRequested(field)
        onDeleteRequested: bar.deleteRequested()
        onShareRequested: bar.shareRequested()
        onChooseEditorRequested: editorDialog.open()
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: bar.active && bar.visible && (open.present || (primary.present && primary.enabled))
        onActivated: bar.launchRequested()
    }

    FileDialog {
        id: editorDialog
        title: "Choose an Editor"
        acceptLabel: "Use This Editor"
        onAccepted: barModel.useCustomEditorFile(selectedFile)
    }

    FlowLayout {
        id: flow
        objectName: "actionBarFlow"
        // Without wrapping, exactly one row's width, so nothing wraps.
        width: bar.wraps ? bar.width : bar.idealWidth

        PrimaryButtonStyle {
            id: primary
            objectName: "actionBarPrimary"

            readonly property var descriptor: bar.buttons.primary
            readonly property bool present: descriptor !== undefined

            visible: present
            text: present ? descriptor.title : ""
            symbol: present ? descriptor.symbol : ""
            enabled: present && descriptor.enabled === true
            Accessible.name: text
            onClicked: barModel.trigger(descriptor.action)
        }

        OpenSplitButton {
            id: open
            objectName: "actionBarOpen"

            readonly property var descriptor: bar.buttons.open
            readonly property bool present: descriptor !== undefined

            visible: present
            project: bar.pageState && bar.pageState.hasProject ? bar.pageState.project : ({})
            store: bar.store
            onTriggered: bar.launchRequested()
        }

        AddressPill {
            id: pill
            objectName: "actionBarPill"

            readonly property var descriptor: bar.buttons.pill
            readonly property bool present: descriptor !== undefined

            visible: present
            title: present ? descriptor.title : ""
            systemImage: present ? descriptor.symbol : ""
            help: present ? descriptor.help : ""
            copyText: present ? descriptor.copyText : ""
            copyMenuTitle: present ? descriptor.copyMenuTitle : ""
            sharedItem: present ? descriptor.sharedItem : ""
        }

        ActionBarSplitButton {
            id: address
            objectName: "actionBarAddress"
            descriptor: bar.buttons.address
            barModel: barModel

            // The phone share's popover hangs below the address. It goes
            // with the button when the run stops or loses its address; the
            // share itself outlives it.
            onPresentChanged: {
                if (!present)
                    phonePopover.close()
            }

            Popup {
                id: phonePopover
                objectName: "actionBarPhonePopover"
                y: address.height + 6
                padding: 0
                background: Rectangle {
                    color: Theme.windowBackground
                    radius: 10
                    border.color: Theme.quaternaryFill
                }
                Loader {
                    id: phoneContent
                    objectName: "actionBarPhoneContent"
                }
                onAboutToShow: {
                    if (bar.store && bar.pageState)
                        phoneContent.setSource("PhoneSharePopover.qml",
                                               {store: bar.store, projectID: bar.pageState.projectID})
                }
                onClosed: {
                    phoneContent.source = ""
                    if (bar.pageState)
                        bar.pageState.showingPhone = false
                }
            }
            Connections {
                target: bar.pageState
                function onShowingPhoneChanged() {
                    if (bar.pageState.showingPhone && address.present && bar.active && bar.visible)
                        phonePopover.open()
                }
            }
        }

        ActionBarSplitButton {
            id: aiFile
            objectName: "actionBarAIFile"
            descriptor: bar.buttons.aiFile
            barModel: barModel
        }

        ActionBarSplitButton {
            id: aiSession
            objectName: "actionBarAISession"
            descriptor: bar.buttons.aiSession
            barModel: barModel
        }

        ActionBarButton {
            id: showInFiles
            objectName: "actionBarShowInFiles"
            descriptor: bar.buttons.showInFiles
            barModel: barModel
        }

        ActionBarSplitButton {
            id: editor
            objectName: "actionBarEditor"
            descriptor: bar.buttons.editor
            barModel: barModel
        }

        ActionBarButton {
            id: terminal
            objectName: "actionBarTerminal"
            descriptor: bar.buttons.terminal
            barModel: barModel
        }

        ActionBarMoreButton {
            id: more
            objectName: "actionBarMore"
            barModel: barModel
        }
    }
}
