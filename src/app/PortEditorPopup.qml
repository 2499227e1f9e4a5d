pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Imlet

// Changes the port an imlet asks for; opened under its port tile. The port
// is checked as it is typed, the next free one offered, and saving stores it
// (restarting a running imlet on it). Escape, Cancel or a click outside close
// it without storing anything.
Popup {
    id: popup

    property RegistryStore store
    property string imletId
    // Where along the top edge the arrow points up at the tile.
    property real arrowX: width / 2
    readonly property real arrowHeight: 7
    readonly property color caution: Theme.busy
    // Lifted a little off the window it floats over.
    readonly property color fill: Theme.dark ? Qt.lighter(Theme.windowBackground, 1.25)
                                             : Qt.lighter(Theme.windowBackground, 1.06)

    width: 360
    padding: 16
    topPadding: 16 + arrowHeight
    topMargin: 0
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // A popup does not take the palette of the window it opens over.
    palette.window: Theme.paletteColor(Theme.dark, "window")
    palette.windowText: Theme.paletteColor(Theme.dark, "windowText")
    palette.base: Theme.paletteColor(Theme.dark, "base")
    palette.text: Theme.paletteColor(Theme.dark, "text")
    palette.button: Theme.paletteColor(Theme.dark, "button")
    palette.buttonText: Theme.paletteColor(Theme.dark, "buttonText")

    onAboutToShow: {
        editor.appear()
        portField.forceActiveFocus()
        portField.selectAll()
    }

    PortEditorModel {
        id: editor
        objectName: "portEditorModel"
        store: popup.store
        imletId: popup.imletId
        onCloseRequested: popup.close()
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: popup.opened && !portField.activeFocus
        onActivated: editor.save()
    }

    background: Item {
        Shape {
            x: Math.max(12, Math.min(popup.width - 12, popup.arrowX)) - popup.arrowHeight
            y: 0
            width: 2 * popup.arrowHeight
            height: popup.arrowHeight + 1
            ShapePath {
                fillColor: popup.fill
                strokeColor: Qt.rgba(0.5, 0.5, 0.5, 0.35)
                strokeWidth: 1
                startX: 0
                startY: popup.arrowHeight + 1
                PathLine { x: popup.arrowHeight; y: 0 }
                PathLine { x: 2 * popup.arrowHeight; y: popup.arrowHeight + 1 }
            }
        }
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: popup.arrowHeight
            radius: Theme.radiusLg
            color: popup.fill
            border.width: 1
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
        }
        // Covers the border where the arrow meets the box.
        Rectangle {
            x: Math.max(12, Math.min(popup.width - 12, popup.arrowX)) - popup.arrowHeight + 1
            y: popup.arrowHeight
            width: 2 * popup.arrowHeight - 2
            height: 1.5
            color: popup.fill
        }
    }

    ColumnLayout {
        width: popup.availableWidth
        spacing: 12

        Text {
            objectName: "portEditorTitle"
            text: editor.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            TextField {
                id: portField
                objectName: "portField"
                text: editor.text
                placeholderText: "Port"
                Accessible.name: "Port number"
                font.family: Theme.mono.family
                font.pixelSize: 12
                color: Theme.text
                placeholderTextColor: Theme.secondaryText
                selectionColor: Theme.accent
                selectedTextColor: "white"
                Layout.preferredWidth: 90
                background: Rectangle {
                    implicitHeight: 26
                    radius: 5
                    color: Theme.dark ? Qt.rgba(0, 0, 0, 0.25) : "white"
                    border.width: portField.activeFocus ? 2 : 1
                    border.color: portField.activeFocus ? Theme.accent : Qt.rgba(0.5, 0.5, 0.5, 0.45)
                }
                onTextEdited: editor.text = text
                onAccepted: editor.save()
            }
            SecondaryButtonStyle {
                objectName: "useButton"
                visible: editor.showsUse
                text: editor.useTitle
                implicitHeight: 26
                ToolTip.text: "The next free port"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: editor.useSuggestion()
            }
            Item {
                Layout.fillWidth: true
            }
        }

        RowLayout {
            objectName: "validationLine"
            spacing: 5
            Layout.fillWidth: true

            Text {
                visible: editor.lineSymbol.length > 0
                text: visible ? Symbols.glyph(editor.lineSymbol) : ""
                font.family: Symbols.fontFamily
                font.pixelSize: 13
                color: editor.lineTone === "live" ? Theme.live : popup.caution
            }
            Text {
                objectName: "validationText"
                text: editor.lineText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: editor.lineTone === "secondary" ? Theme.secondaryText
                                                       : editor.lineTone === "live" ? Theme.live : popup.caution
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        Item {
            objectName: "runningBox"
            visible: editor.running.length > 0
            Layout.fillWidth: true
            implicitHeight: runningList.implicitHeight + 2 * 10

            Rectangle {
                anchors.fill: parent
                radius: Theme.radiusMd
                color: Theme.quaternaryFill
                opacity: 0.4
            }

            ColumnLayout {
                id: runningList
                anchors.fill: parent
                anchors.margins: 10
                spacing: 5

                Text {
                    text: "Running in Imlet"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                }
                Repeater {
                    model: editor.running
                    delegate: RowLayout {
                        id: runningRow
                        required property var modelData
                        objectName: "runningRow"
                        spacing: 7
                        Layout.fillWidth: true

                        StatusDot {
                            runState: editor.liveState
                            Layout.alignment: Qt.AlignVCenter
                        }
                        Text {
                            text: runningRow.modelData.name
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.text
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                        Text {
                            text: runningRow.modelData.ports
                            textFormat: Text.PlainText
                            font.family: Theme.mono.family
                            font.pixelSize: 12
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }

        Text {
            objectName: "portExplanation"
            text: editor.explanation
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            SecondaryButtonStyle {
                objectName: "letAppDecideButton"
                visible: editor.showsLetAppDecide
                text: "Let the App Decide"
                ToolTip.text: "Stop passing a port; the app picks its own"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: editor.letAppDecide()
            }
            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: editor.cancel()
            }
            PrimaryButtonStyle {
                objectName: "saveButton"
                text: editor.saveTitle
                enabled: editor.canSave
                onClicked: editor.save()
            }
        }
    }
}
