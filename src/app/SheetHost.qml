pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Shows the one sheet or alert the window's state has in front, and tells
// the state when it is closed, whichever way.
Dialog {
    id: host
    objectName: "sheetHost"

    required property RegistryStore store
    required property ContentViewState state
    // What this dialog shows now; kept while it closes.
    property string kind: ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: Theme.spaceXl
    closePolicy: Popup.CloseOnEscape

    function follow() {
        const next = host.state.presentation
        if (next === host.kind && host.visible)
            return
        if (host.visible)
            host.close()
        host.kind = next
        if (next.length > 0)
            host.open()
    }

    Component.onCompleted: follow()
    Connections {
        target: host.state
        function onPresentationChanged() {
            host.follow()
        }
    }
    onClosed: {
        const closed = host.kind
        host.state.dismiss(closed)
        // What came up meanwhile is shown now.
        if (host.state.presentation.length > 0 && host.state.presentation !== closed)
            Qt.callLater(host.follow)
    }

    contentItem: Loader {
        objectName: "sheet-" + host.kind
        sourceComponent: {
            switch (host.kind) {
            case "error": return errorAlert
            case "removeConfirmation": return removeConfirmation
            case "": return null
            }
            return standIn
        }
    }

    Component {
        id: errorAlert
        ColumnLayout {
            objectName: "errorAlert"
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
    }

    Component {
        id: removeConfirmation
        ColumnLayout {
            objectName: "removeConfirmation"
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
    }

    Component {
        id: standIn
        StandInSheet {
            kind: host.kind
            store: host.store
            state: host.state
            onDone: host.close()
        }
    }
}
