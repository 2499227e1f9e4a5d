pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// What detection found, revealed one line at a time.
Item {
    id: step

    signal closeRequested()
    required property AddImletSheetState sheetState

    readonly property bool active: StackView.status === StackView.Active

    Shortcut {
        sequences: ["Escape"]
        enabled: step.active
        onActivated: step.closeRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AddSheetStepHeader {
            title: "Reading…"
            subtitle: step.sheetState.readingSubtitle
        }

        ColumnLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.topMargin: 8

            RowLayout {
                spacing: 14
                AddSheetIconPreview {
                    sheetState: step.sheetState
                    size: 52
                }
                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Label {
                        objectName: "readingName"
                        text: step.sheetState.hasDetection ? step.sheetState.name : "…"
                        textFormat: Text.PlainText
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        color: Theme.text
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Label {
                        text: step.sheetState.readingKind
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Theme.secondaryText
                    }
                }
            }

            ProgressBar {
                id: progress
                objectName: "readingProgress"
                from: 0
                to: Math.max(step.sheetState.findings.length, 1)
                value: step.sheetState.shownFindings
                Layout.fillWidth: true
                implicitHeight: 6
                background: Rectangle {
                    implicitHeight: 6
                    radius: 3
                    color: Theme.quaternaryFill
                }
                contentItem: Item {
                    implicitHeight: 6
                    Rectangle {
                        width: parent.width * progress.visualPosition
                        height: parent.height
                        radius: 3
                        color: Theme.accent
                        Behavior on width {
                            enabled: !Theme.reduceMotion
                            NumberAnimation {
                                duration: 200
                                easing.type: Easing.OutQuad
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                spacing: 9
                Layout.fillWidth: true
                Repeater {
                    model: step.sheetState.findings
                    delegate: RowLayout {
                        id: row
                        required property string modelData
                        required property int index
                        readonly property bool revealed: row.index < step.sheetState.shownFindings
                        spacing: 9
                        opacity: row.index <= step.sheetState.shownFindings ? 1 : 0.35
                        Behavior on opacity {
                            enabled: !Theme.reduceMotion
                            NumberAnimation {
                                duration: 200
                                easing.type: Easing.OutQuad
                            }
                        }
                        Text {
                            text: Symbols.glyph(row.revealed ? "checkmark.circle.fill" : "circle.dotted")
                            font.family: Symbols.fontFamily
                            font.pixelSize: 14
                            color: row.revealed ? Theme.success : Theme.secondaryText
                        }
                        Label {
                            text: row.modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: row.revealed ? Theme.text : Theme.secondaryText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            SecondaryButtonStyle {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: step.closeRequested()
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }
}
