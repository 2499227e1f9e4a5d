import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Attaches a web conversation that worked on an imlet to its session
// history, with an optional title. The window hosts it in a dialog of its
// own and closes that when `done` comes.
Item {
    id: sheet
    objectName: "chatLinkSheet"

    required property RegistryStore store
    // The window's state; the sheet closes through the host.
    property ContentViewState state
    // The imlet's id as its upper-case text.
    required property string projectID
    signal done()

    implicitWidth: 400
    implicitHeight: content.implicitHeight + 2 * 20

    ChatLinkSheetState {
        id: chatLink
        objectName: "chatLinkState"
        store: sheet.store
        projectID: sheet.projectID
    }

    function cancel() {
        sheet.done()
    }
    function add() {
        if (chatLink.canAdd && chatLink.add())
            sheet.done()
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: sheet.visible
        onActivated: sheet.cancel()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.add()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Label {
            text: "Add Chat Link"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Label {
            objectName: "explanation"
            text: chatLink.explanation
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        TextField {
            id: linkField
            objectName: "linkField"
            Accessible.name: "Link"
            text: chatLink.link
            placeholderText: chatLink.linkPlaceholder
            color: Theme.text
            placeholderTextColor: Theme.secondaryText
            selectionColor: Theme.accent
            selectedTextColor: "white"
            font.pixelSize: 13
            focus: true
            background: AddSheetFieldFrame {
                focused: linkField.activeFocus
            }
            Layout.fillWidth: true
            onTextEdited: chatLink.link = text
        }
        TextField {
            id: titleField
            objectName: "titleField"
            Accessible.name: "Title"
            text: chatLink.title
            placeholderText: "e.g. Brainstormed pricing rules"
            color: Theme.text
            placeholderTextColor: Theme.secondaryText
            selectionColor: Theme.accent
            selectedTextColor: "white"
            font.pixelSize: 13
            background: AddSheetFieldFrame {
                focused: titleField.activeFocus
            }
            Layout.fillWidth: true
            onTextEdited: chatLink.title = text
        }
        Label {
            objectName: "errorText"
            visible: chatLink.error.length > 0
            text: chatLink.error
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "red"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Item { Layout.fillWidth: true }

            SecondaryButtonStyle {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: sheet.cancel()
            }
            PrimaryButtonStyle {
                objectName: "addButton"
                text: "Add"
                enabled: chatLink.canAdd
                onClicked: sheet.add()
            }
        }
    }
}
