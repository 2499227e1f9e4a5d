import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// After asking an AI tool: what happens next, or why the tool cannot be
// asked.
Item {
    id: step

    signal closeRequested()
    required property AddImletSheetState sheetState

    readonly property bool active: StackView.status === StackView.Active
    readonly property bool asked: step.sheetState.step === "asked"

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: step.active && step.asked
        onActivated: step.closeRequested()
    }
    Shortcut {
        sequences: ["Escape"]
        enabled: step.active && !step.asked
        onActivated: step.sheetState.backToUnclear()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Item {
            Layout.fillHeight: true
        }
        Text {
            text: Symbols.glyph(step.sheetState.stepSymbol)
            font.family: Symbols.fontFamily
            font.pixelSize: step.asked ? 34 : 32
            color: step.asked ? Theme.accent : Theme.busy
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "toolStepTitle"
            text: step.sheetState.stepTitle
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.text
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "toolStepText"
            text: step.sheetState.stepText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: step.asked && !step.sheetState.stepIsApp ? 400 : 420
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
                onClicked: step.sheetState.backToUnclear()
            }
            Item {
                Layout.fillWidth: true
            }
            PrimaryButtonStyle {
                objectName: "doneButton"
                visible: step.asked
                text: "Done"
                onClicked: step.closeRequested()
            }
        }
    }
}
