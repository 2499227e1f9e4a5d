import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The sheet in which the user pastes an invite someone sent them.
Item {
    id: sheet

    required property SharingCenter center
    signal done()

    implicitWidth: 460
    implicitHeight: column.implicitHeight + 44

    AddTeammateSheetState {
        id: sheetState
        center: sheet.center
        onDone: sheet.done()
    }

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: sheet.width - 44
        spacing: 14

        Label {
            color: Theme.text
            text: "Paste an invite"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            text: "Paste the link they sent you, or the whole message."
            font.pixelSize: 12
            color: Theme.secondaryText
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            TextField {
                id: field
                objectName: "inviteField"
                text: sheetState.text
                placeholderText: sheetState.placeholder
                font.family: Theme.mono.family
                font.pixelSize: 12
                color: Theme.text
                placeholderTextColor: Theme.secondaryText
                selectionColor: Theme.accent
                selectedTextColor: "white"
                background: AddSheetFieldFrame {
                    focused: field.activeFocus
                }
                focus: true
                selectByMouse: true
                Layout.fillWidth: true
                onTextEdited: sheetState.text = text
                onAccepted: sheetState.submit()
            }
            SecondaryButtonStyle {
                objectName: "pasteButton"
                text: "Paste"
                onClicked: sheetState.paste()
            }
        }

        RowLayout {
            objectName: "inviteProblem"
            visible: sheetState.problem.length > 0
            spacing: 6
            Layout.fillWidth: true

            Text {
                text: Symbols.glyph("exclamationmark.triangle.fill")
                font.family: Symbols.fontFamily
                font.pixelSize: 14
                color: Theme.busy
            }
            Label {
                objectName: "inviteProblemText"
                text: sheetState.problem
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.busy
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: sheet.done()
            }
            PrimaryButtonStyle {
                objectName: "continueButton"
                text: "Continue"
                enabled: sheetState.canContinue
                onClicked: sheetState.submit()
            }
        }
    }
}
