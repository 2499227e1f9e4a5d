pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Imlet

// The project's start could not be told: the user points at it, asks an AI
// tool, or adds the imlet without a way to start.
Item {
    id: step

    signal closeRequested()
    signal launchTargetRequested()
    required property AddImletSheetState sheetState

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AddSheetStepHeader {
            title: step.sheetState.unclearTitle
            subtitle: step.sheetState.unclearSubtitle
        }

        ColumnLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 6

            AddSheetChoiceRow {
                objectName: "tellUsRow"
                symbol: "hand.point.up.left"
                text: "You tell us"
                detail: "Pick a start file, a page to open, or the built app"
                onClicked: step.launchTargetRequested()
            }
            Repeater {
                model: step.sheetState.toolRows
                delegate: AddSheetChoiceRow {
                    required property var modelData
                    objectName: "askRow" + modelData.tool
                    symbol: modelData.symbol
                    text: modelData.title
                    detail: modelData.detail
                    onClicked: step.sheetState.ask(modelData.tool)
                }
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
                onClicked: step.sheetState.backFromReview()
            }
            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "addWithoutStartingButton"
                text: "Add Without Starting"
                onClicked: step.sheetState.addWithoutStarting()
            }
        }
    }
}
