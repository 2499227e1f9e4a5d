import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// "More…": the invite's short text, to copy or to send by e-mail. The
// desktop has no share picker to hand it to.
Popup {
    id: dialog
    objectName: "inviteMoreDialog"

    required property InviteCardModel inviteModel

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 18
    width: 360
    onClosed: dialog.inviteModel?.closeMore()

    background: Rectangle {
        radius: Theme.radiusLg
        color: Theme.windowBackground
        border.width: 1
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
    }

    contentItem: ColumnLayout {
        spacing: 12
        Text {
            text: "Send invite"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            objectName: "inviteMoreText"
            text: dialog.inviteModel?.moreText ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.alignment: Qt.AlignRight
            SecondaryButtonStyle {
                objectName: "inviteMoreMail"
                text: "E-mail"
                onClicked: {
                    dialog.inviteModel.mailMoreText()
                    dialog.close()
                }
            }
            PrimaryButtonStyle {
                objectName: "inviteMoreCopy"
                text: "Copy"
                onClicked: {
                    dialog.inviteModel.copyMoreText()
                    dialog.close()
                }
            }
        }
    }
}
