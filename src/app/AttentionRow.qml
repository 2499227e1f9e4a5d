import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// A request that waits for the user: its icon, what it is, and two answers.
Item {
    id: row

    property string title
    property string detail
    // Shown before the buttons when set: the code of the key that asks.
    property string note
    property string decline
    property string accept
    // The icon, given as the row's child.
    default property alias icon: iconSlot.data

    signal declined()
    signal accepted()

    implicitHeight: layout.implicitHeight + 20
    implicitWidth: layout.implicitWidth + 24

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.quaternaryFill
        opacity: 0.38
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Item {
            id: iconSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.minimumWidth: 60

            Label {
                color: Theme.text
                objectName: "attentionTitle"
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Label {
                objectName: "attentionDetail"
                text: row.detail
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }

        Item {
            Layout.minimumWidth: 12
        }

        Label {
            objectName: "attentionNote"
            visible: row.note.length > 0
            text: row.note
            textFormat: Text.PlainText
            font.family: Theme.mono.family
            font.pixelSize: 11
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignVCenter
        }

        SecondaryButtonStyle {
            objectName: "attentionDecline"
            text: row.decline
            onClicked: row.declined()
        }
        PrimaryButtonStyle {
            objectName: "attentionAccept"
            text: row.accept
            onClicked: row.accepted()
        }
    }
}
