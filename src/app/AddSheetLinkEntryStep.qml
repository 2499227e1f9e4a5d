import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Typing or pasting a web link.
Item {
    id: step

    signal closeRequested()
    required property AddImletSheetState sheetState

    readonly property bool active: StackView.status === StackView.Active
    onActiveChanged: if (active) linkField.forceActiveFocus()

    Shortcut {
        sequences: ["Escape"]
        enabled: step.active
        onActivated: step.sheetState.backFromLinkEntry()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: step.active && step.sheetState.canContinue
        onActivated: step.sheetState.continueWithLink()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillHeight: true
        }

        AddSheetStepHeader {
            title: step.sheetState.entryFromStart ? "Add a link" : "Add a different link"
            subtitle: "Paste or type a link."
        }

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 12

            TextField {
                id: linkField
                objectName: "linkField"
                text: step.sheetState.entryText
                placeholderText: "https://…"
                color: Theme.text
                placeholderTextColor: Theme.secondaryText
                selectionColor: Theme.accent
                selectedTextColor: "white"
                background: AddSheetFieldFrame {
                    focused: linkField.activeFocus
                }
                font.pixelSize: 15
                implicitHeight: 36
                Layout.fillWidth: true
                onTextEdited: step.sheetState.entryText = text
            }
            Label {
                objectName: "entryError"
                visible: step.sheetState.entryError.length > 0
                text: step.sheetState.entryError
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.failure
            }
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            SecondaryButtonStyle {
                objectName: "backButton"
                text: "Back"
                onClicked: step.sheetState.backFromLinkEntry()
            }
            Item {
                Layout.fillWidth: true
            }
            PrimaryButtonStyle {
                objectName: "continueButton"
                text: "Continue"
                enabled: step.sheetState.canContinue
                onClicked: step.sheetState.continueWithLink()
            }
        }
    }
}
