import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Imlet

// The first step: a zone to drop a folder, a file or a link on, "Choose…"
// and "Paste Link".
Item {
    id: step

    signal closeRequested()
    signal chooseRequested(Item anchor)
    required property AddImletSheetState sheetState

    readonly property bool active: StackView.status === StackView.Active
    readonly property bool targeted: dropZone.containsDrag

    Shortcut {
        sequences: ["Ctrl+O"]
        enabled: step.active
        onActivated: step.chooseRequested(chooseButton)
    }
    Shortcut {
        sequences: ["Ctrl+V"]
        enabled: step.active
        onActivated: step.sheetState.pasteLink()
    }
    Shortcut {
        sequences: ["Escape"]
        enabled: step.active
        onActivated: step.closeRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AddSheetStepHeader {
            title: "Add an imlet"
            subtitle: "Drop a project folder, a file, or a link. Imlet reads it and fills in the rest."
        }

        Item {
            id: zone
            objectName: "dropZone"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.preferredHeight: 236

            Rectangle {
                anchors.fill: parent
                radius: 16
                color: step.targeted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10)
                                     : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.03)
                Behavior on color {
                    ColorAnimation {
                        duration: 150
                        easing.type: Easing.OutQuad
                    }
                }
            }

            // The dashed border: 7 on, 5 off, along the rounded rectangle.
            Shape {
                anchors.fill: parent
                ShapePath {
                    id: border
                    readonly property real inset: strokeWidth / 2
                    strokeWidth: step.targeted ? 2 : 1.5
                    strokeColor: step.targeted ? Theme.accent
                                               : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.22)
                    fillColor: "transparent"
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [7 / strokeWidth, 5 / strokeWidth]
                    capStyle: ShapePath.FlatCap
                    joinStyle: ShapePath.MiterJoin
                    miterLimit: 10
                    startX: 16
                    startY: border.inset
                    PathLine { x: zone.width - 16; y: border.inset }
                    PathArc { x: zone.width - border.inset; y: 16; radiusX: 16 - border.inset; radiusY: 16 - border.inset }
                    PathLine { x: zone.width - border.inset; y: zone.height - 16 }
                    PathArc { x: zone.width - 16; y: zone.height - border.inset; radiusX: 16 - border.inset; radiusY: 16 - border.inset }
                    PathLine { x: 16; y: zone.height - border.inset }
                    PathArc { x: border.inset; y: zone.height - 16; radiusX: 16 - border.inset; radiusY: 16 - border.inset }
                    PathLine { x: border.inset; y: 16 }
                    PathArc { x: 16; y: border.inset; radiusX: 16 - border.inset; radiusY: 16 - border.inset }
                }
            }

            ColumnLayout {
                anchors.centerIn: parent
                spacing: 12

                ImletMark {
                    size: 44
                    scale: step.targeted ? 1.08 : 1
                    opacity: step.targeted ? 1 : 0.9
                    Layout.alignment: Qt.AlignHCenter
                    Behavior on scale {
                        NumberAnimation {
                            duration: 150
                            easing.type: Easing.OutQuad
                        }
                    }
                }
                Label {
                    objectName: "dropZoneText"
                    text: step.targeted ? "Release to add" : "Drop a project, file or link"
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: step.targeted ? Theme.text : Theme.secondaryText
                    Layout.alignment: Qt.AlignHCenter
                }
            }

            DropArea {
                id: dropZone
                anchors.fill: parent
                keys: ["text/uri-list", "text/plain"]
                onDropped: drop => {
                    if (step.sheetState.handleDrop(drop.hasUrls ? drop.urls : [], drop.hasText ? drop.text : ""))
                        drop.accept()
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16

            PrimaryButtonStyle {
                id: chooseButton
                objectName: "chooseButton"
                text: "Choose…"
                onClicked: step.chooseRequested(chooseButton)
            }
            SecondaryButtonStyle {
                objectName: "pasteLinkButton"
                text: "Paste Link"
                onClicked: step.sheetState.pasteLink()
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                text: "Ctrl+O folder or file  ·  Ctrl+V link"
                font.pixelSize: 11
                color: Theme.tertiaryText
            }
        }

        Label {
            objectName: "pasteError"
            visible: step.sheetState.pasteError.length > 0
            text: step.sheetState.pasteError
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.failure
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 6
        }

        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 24
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 18

            ButtonLabel {
                symbol: "terminal"
                text: "Or run /imlet in Claude Code, or $imlet in Codex"
                font.pixelSize: 11
                color: Theme.secondaryText
                Layout.fillWidth: false
            }
            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: step.closeRequested()
            }
        }
    }
}
