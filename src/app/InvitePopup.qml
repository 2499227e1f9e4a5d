pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Someone's invite, walked through: who invites (and which imlet they
// offer), where the invite stands and the buttons of that step. Every rule
// is the model's; Escape and Return press the step's cancel and default
// buttons.
FocusScope {
    id: popup
    objectName: "invitePopup"

    required property SharingCenter center
    signal done()

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 44
    focus: true

    // The popup's rules: its own over the center unless it is given one.
    property InvitePopupModel model: own
    readonly property InvitePopupModel invite: popup.model

    InvitePopupModel {
        id: own
        center: popup.center
    }

    // Shortcuts, not key handlers: the sheet around the popup takes no
    // focus, and a modal sheet's shortcuts are the only ones that count.
    Shortcut {
        sequences: ["Escape"]
        enabled: popup.visible
        onActivated: popup.invite.cancel()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: popup.visible
        onActivated: popup.invite.accept()
    }

    ColumnLayout {
        id: column
        x: 22
        y: 22
        width: 420 - 44
        spacing: 15

        RowLayout {
            visible: popup.invite.hasOffer
            spacing: 14
            SharedImletIcon {
                objectName: "inviteOfferIcon"
                info: popup.invite.offer
                size: 64
            }
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Text {
                    objectName: "inviteOfferName"
                    text: popup.invite.offerName
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "inviteOfferSummary"
                    visible: text.length > 0
                    text: popup.invite.offerSummary
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    Layout.fillWidth: true
                }
            }
        }
        Rectangle {
            visible: popup.invite.hasOffer
            color: Theme.quaternaryFill
            implicitHeight: 1
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 10
            Avatar {
                objectName: "inviteAvatar"
                name: popup.invite.inviterName
                size: popup.invite.hasOffer ? 30 : 44
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Row {
                    Layout.fillWidth: true
                    Text {
                        text: popup.invite.personPrefix
                        visible: text.length > 0
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Theme.text
                    }
                    Text {
                        objectName: "inviteName"
                        text: popup.invite.inviterName
                        textFormat: Text.PlainText
                        font.pixelSize: popup.invite.hasOffer ? 13 : 16
                        font.weight: Font.DemiBold
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                }
                Text {
                    objectName: "inviteComputer"
                    text: popup.invite.inviterComputer
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
            }
        }
        Text {
            visible: !popup.invite.hasOffer
            text: "Connect to share imlets with each other."
            font.pixelSize: 12
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            BusyIndicator {
                visible: popup.invite.statusBusy
                running: popup.invite.statusBusy
                implicitWidth: 16
                implicitHeight: 16
            }
            Text {
                visible: popup.invite.statusSymbol.length > 0
                text: Symbols.glyph(popup.invite.statusSymbol)
                font.family: Symbols.fontFamily
                font.pixelSize: 12
                color: Theme.live
            }
            Text {
                id: status
                objectName: "inviteStatus"
                text: popup.invite.statusText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: popup.invite.statusLive ? Theme.live : Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
                Layout.minimumWidth: 8

                HoverHandler {
                    id: statusHover
                }
                ToolTip.text: popup.invite.statusHelp
                ToolTip.visible: statusHover.hovered && popup.invite.statusHelp.length > 0
                ToolTip.delay: 600
            }
            Repeater {
                model: popup.invite.buttons
                // The default button is the primary one; the others are plain.
                delegate: Item {
                    id: slot
                    required property var modelData
                    implicitWidth: slot.modelData.isDefault ? primary.implicitWidth : secondary.implicitWidth
                    implicitHeight: slot.modelData.isDefault ? primary.implicitHeight : secondary.implicitHeight

                    PrimaryButtonStyle {
                        id: primary
                        objectName: slot.modelData.isDefault ? "inviteButton-" + slot.modelData.key : ""
                        visible: slot.modelData.isDefault
                        text: slot.modelData.title
                        ToolTip.text: slot.modelData.help
                        ToolTip.visible: hovered && slot.modelData.help.length > 0
                        ToolTip.delay: 600
                        onClicked: popup.invite.press(slot.modelData.key)
                    }
                    SecondaryButtonStyle {
                        id: secondary
                        objectName: slot.modelData.isDefault ? "" : "inviteButton-" + slot.modelData.key
                        visible: !slot.modelData.isDefault
                        text: slot.modelData.title
                        onClicked: popup.invite.press(slot.modelData.key)
                    }
                }
            }
        }
    }
}
