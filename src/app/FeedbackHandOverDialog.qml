import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Asks the owner before viewers' notes go to an AI tool: shows the whole
// prompt, and only its "Send" hands it over. Cancel, Escape and a click
// outside hand nothing.
Dialog {
    id: dialog
    objectName: "feedbackHandOverDialog"

    required property RegistryStore store
    required property string imletID
    property bool resume: false

    readonly property FeedbackHandOverModel handOver: handOverModel

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 540
    padding: Theme.spaceXl
    title: handOverModel.title
    header: null
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // A popup does not take the palette of the window it opens over.
    palette.window: Theme.paletteColor(Theme.dark, "window")
    palette.windowText: Theme.paletteColor(Theme.dark, "windowText")
    palette.base: Theme.paletteColor(Theme.dark, "base")
    palette.text: Theme.paletteColor(Theme.dark, "text")

    onAboutToShow: handOverModel.reset()

    function send() {
        if (handOverModel.send())
            dialog.close()
    }

    FeedbackHandOverModel {
        id: handOverModel
        objectName: "feedbackHandOverModel"
        store: dialog.store
        imletID: dialog.imletID
        resume: dialog.resume
    }

    background: Rectangle {
        radius: Theme.radiusLg
        color: Theme.dark ? Qt.lighter(Theme.windowBackground, 1.25) : Theme.windowBackground
        border.width: 1
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
    }

    ColumnLayout {
        width: dialog.availableWidth
        spacing: Theme.spaceMd

        Text {
            objectName: "handOverTitle"
            text: handOverModel.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        Text {
            objectName: "handOverExplanation"
            text: handOverModel.explanation
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        // The whole prompt, as the tool gets it: viewers' words are shown
        // as text, never as markup.
        ScrollView {
            id: promptScroll
            objectName: "handOverPromptScroll"
            visible: handOverModel.prompt.length > 0
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: 300
            // Lines wrap at the view's width, so only the height scrolls.
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // There may be more to read than shows: the bar says so.
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            TextArea {
                id: promptText
                objectName: "handOverPrompt"
                text: handOverModel.prompt
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: Theme.mono.family
                font.pixelSize: 12
                color: Theme.text
                selectionColor: Theme.accent
                selectedTextColor: "white"
                padding: 10
                // Clear of the scroll bar.
                rightPadding: 10 + promptScroll.ScrollBar.vertical.width
                Accessible.name: "Message for " + handOverModel.toolName
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: Theme.dark ? Qt.rgba(0, 0, 0, 0.25) : "white"
                    border.width: 1
                    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
                }
            }
        }

        RowLayout {
            spacing: Theme.spaceSm
            Layout.fillWidth: true
            Layout.topMargin: Theme.spaceXs

            Item { Layout.fillWidth: true }

            SecondaryButtonStyle {
                objectName: "handOverCancel"
                text: "Cancel"
                onClicked: dialog.close()
            }
            PrimaryButtonStyle {
                objectName: "handOverSend"
                text: "Send"
                enabled: handOverModel.canSend
                onClicked: dialog.send()
            }
        }
    }
}
