import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// A note to the owner of an imlet someone shares with me, with a picture of
// its page taken while the sheet is open. The window hosts it in a dialog
// of its own and closes that when `done` comes: after "Cancel", or once the
// note went through. A failed send keeps the note and shows why.
Item {
    id: sheet
    objectName: "feedbackSheet"

    required property SharingCenter center
    // The received imlet's identity.
    required property string receivedID
    // Where page pictures come from; the application's when none.
    property QtObject previews: null
    signal done()

    implicitWidth: 460
    implicitHeight: content.implicitHeight + 2 * 20

    FeedbackSheetModel {
        id: feedback
        objectName: "feedbackSheetModel"
        center: sheet.center
        receivedID: sheet.receivedID
        previews: sheet.previews
        onDone: sheet.done()
    }

    Component.onCompleted: {
        noteField.forceActiveFocus()
        feedback.begin()
    }

    function cancel() {
        feedback.close()
        sheet.done()
    }
    // Return does nothing while "Send" cannot be pressed.
    function sendIfAllowed() {
        if (feedback.canSend)
            feedback.send()
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: sheet.visible
        onActivated: sheet.cancel()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && !noteField.activeFocus
        onActivated: sheet.sendIfAllowed()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true

            Label {
                objectName: "feedbackTitle"
                text: feedback.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.text
                Layout.fillWidth: true
            }
            Label {
                objectName: "feedbackDestination"
                text: feedback.destination
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.secondaryText
                Layout.fillWidth: true
            }
        }

        Item {
            objectName: "pictureBox"
            Layout.fillWidth: true
            Layout.preferredHeight: 210

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Theme.quaternaryFill
                opacity: 0.4
            }
            FeedbackSheetPicture {
                objectName: "picture"
                anchors.fill: parent
                anchors.margins: 6
                visible: feedback.hasPicture
                sheet: feedback
                radius: 8
                opacity: feedback.includePicture ? 1 : 0.35
            }
            BusyIndicator {
                objectName: "pictureProgress"
                anchors.centerIn: parent
                visible: !feedback.hasPicture && feedback.takingPicture
                running: visible
                implicitWidth: 20
                implicitHeight: 20
            }
            Label {
                objectName: "noPicture"
                anchors.centerIn: parent
                visible: !feedback.hasPicture && !feedback.takingPicture
                text: "No picture of the page"
                font.pixelSize: 12
                color: Theme.tertiaryText
            }
        }

        Switch {
            id: includeSwitch
            objectName: "includePicture"
            visible: feedback.hasPicture
            text: "Include this picture of the page"
            font.pixelSize: 12
            checked: feedback.includePicture
            onToggled: {
                feedback.includePicture = checked
                checked = Qt.binding(() => feedback.includePicture)
            }
            contentItem: Label {
                text: includeSwitch.text
                font: includeSwitch.font
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
                leftPadding: includeSwitch.indicator.width + includeSwitch.spacing
            }
        }

        ScrollView {
            objectName: "noteFrame"
            Layout.fillWidth: true
            Layout.preferredHeight: 90
            background: Rectangle {
                radius: 8
                color: "transparent"
                border.color: Theme.quaternaryFill
                border.width: 1
            }

            TextArea {
                id: noteField
                objectName: "noteField"
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.pixelSize: 13
                color: Theme.text
                placeholderText: "What should change?"
                placeholderTextColor: Theme.tertiaryText
                selectionColor: Theme.accent
                selectedTextColor: "white"
                leftPadding: 11
                rightPadding: 11
                topPadding: 6
                bottomPadding: 6
                background: null
                onTextChanged: feedback.note = text
                // Return sends, as the default button; Shift+Return starts a
                // new line.
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    sheet.sendIfAllowed()
                }
                Keys.onEnterPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    sheet.sendIfAllowed()
                }
            }
        }

        Label {
            objectName: "feedbackProblem"
            visible: feedback.problem.length > 0
            text: feedback.problem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Theme.failure
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: Theme.spaceSm
            Layout.fillWidth: true

            Item {
                Layout.fillWidth: true
            }
            BusyIndicator {
                objectName: "sendProgress"
                visible: feedback.sending
                running: visible
                implicitWidth: 16
                implicitHeight: 16
            }
            SecondaryButtonStyle {
                objectName: "feedbackCancel"
                text: "Cancel"
                onClicked: sheet.cancel()
            }
            PrimaryButtonStyle {
                objectName: "feedbackSend"
                text: "Send"
                enabled: feedback.canSend
                onClicked: feedback.send()
            }
        }
    }
}
