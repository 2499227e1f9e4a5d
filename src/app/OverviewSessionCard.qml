import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The imlet's latest AI session at a glance; clicking it lists them all.
AbstractButton {
    id: card

    required property ProjectPageModel page

    hoverEnabled: true
    padding: 18
    Layout.fillWidth: true
    Accessible.name: "Last session, " + (card.page?.sessionSummary ?? "")
    ToolTip.visible: hovered
    ToolTip.text: "Show all sessions"
    ToolTip.delay: 600
    onClicked: card.page?.showSessions()

    background: Rectangle {
        radius: 14
        color: Theme.quaternaryFill
        opacity: card.down ? 0.6 : 0.38
    }

    contentItem: ColumnLayout {
        spacing: 5

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: "Last session"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "sessionWhen"
                text: card.page?.sessionWhen ?? ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }
        Text {
            objectName: "sessionSummary"
            text: card.page?.sessionSummary ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Text {
            objectName: "sessionDetail"
            text: card.page?.sessionDetail ?? ""
            textFormat: Text.PlainText
            font.family: Theme.mono.family
            font.pixelSize: 11
            color: Theme.secondaryText
            maximumLineCount: 1
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
