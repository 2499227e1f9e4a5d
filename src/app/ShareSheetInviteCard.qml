import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The invite card at the foot of the share sheet: whether a link is out and
// for how long, and copying, sending and revoking it. Every rule is the
// card model's; this lays it out on the accent-tinted card.
Rectangle {
    id: card
    objectName: "inviteCard"

    required property ShareSheetModel shareModel

    implicitHeight: column.implicitHeight + 28
    radius: Theme.radiusLg
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.11)
    border.width: 1
    border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.28)

    InviteCardModel {
        id: cardModel
        objectName: "inviteCardModel"
        sheet: card.shareModel
        onMoreRequested: more.open()
    }

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 11

        ColumnLayout {
            spacing: 2
            RowLayout {
                spacing: 6
                Text {
                    objectName: "inviteTitle"
                    text: cardModel.title
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    objectName: "inviteCopied"
                    visible: cardModel.copied
                    text: Symbols.glyph("checkmark")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 13
                    color: Theme.live
                }
                Text {
                    visible: cardModel.copied
                    text: "Copied"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.live
                }
            }
            Text {
                objectName: "inviteExpiry"
                text: cardModel.expiryText
                font.pixelSize: 12
                color: Theme.secondaryText
            }
        }

        Rectangle {
            objectName: "inviteLinkField"
            visible: cardModel.linkText.length > 0
            Layout.fillWidth: true
            implicitHeight: 28
            radius: Theme.radiusSm
            color: Theme.dark ? Qt.rgba(0, 0, 0, 0.3) : "white"
            TextEdit {
                objectName: "inviteLink"
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                verticalAlignment: TextEdit.AlignVCenter
                text: cardModel.linkText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.NoWrap
                clip: true
                font.family: Theme.mono.family
                font.pixelSize: 11
                color: Theme.text
                selectionColor: Theme.accent
            }
        }

        RowLayout {
            objectName: "inviteButtons"
            enabled: cardModel.controlsEnabled
            spacing: 8
            Layout.fillWidth: true

            PrimaryButtonStyle {
                objectName: "inviteCopyProminent"
                visible: cardModel.copyProminent
                text: cardModel.copyText
                implicitHeight: 26
                onClicked: cardModel.copyLink()
            }
            SecondaryButtonStyle {
                objectName: "inviteCopy"
                visible: !cardModel.copyProminent
                text: cardModel.copyText
                implicitHeight: 26
                opacity: enabled ? 1 : 0.4
                onClicked: cardModel.copyLink()
            }
            ShareSheetMenuButton {
                objectName: "inviteSend"
                menuName: "inviteSendMenu"
                text: "Send"
                implicitHeight: 26
                entries: cardModel.sendOptions
                Accessible.name: "Send invite with"
                onChosen: key => cardModel.send(key)
            }
            BusyIndicator {
                objectName: "inviteCreating"
                visible: cardModel.creating
                running: cardModel.creating
                implicitWidth: 18
                implicitHeight: 18
            }
            Item { Layout.fillWidth: true }
            SecondaryButtonStyle {
                objectName: "inviteRevoke"
                visible: cardModel.hasTicket
                text: "Revoke"
                implicitHeight: 26
                opacity: enabled ? 1 : 0.4
                ToolTip.text: cardModel.revokeHelp
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: cardModel.revoke()
            }
        }

        Text {
            objectName: "inviteNote"
            visible: cardModel.noteText.length > 0
            text: cardModel.noteText
            font.pixelSize: 11
            color: Theme.secondaryText
        }
    }

    ShareSheetMoreDialog {
        id: more
        inviteModel: cardModel
    }
}
