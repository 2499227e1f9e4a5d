import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One shared imlet in the list layout: icon, name and summary, owner,
// state and action; a click anywhere on the row opens it.
AbstractButton {
    id: listRow

    // A row of SharedSectionModel; empty until one is given.
    property var row: ({
        key: "", info: {}, name: "", summary: "", owner: "", from: "", label: "",
        isLive: false, action: "", hasAction: false, hue: 0, help: ""
    })
    signal menuRequested(point at)

    implicitHeight: contentItem.implicitHeight + 18
    focusPolicy: Qt.TabFocus
    Accessible.name: listRow.row.help

    contentItem: RowLayout {
        spacing: 12

        SharedImletIcon {
            objectName: "sharedRowIcon"
            info: listRow.row.info
            size: 30
            Layout.leftMargin: 12
        }
        // Takes the free width, whatever its texts' own widths.
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.minimumWidth: 0
            Text {
                objectName: "sharedRowName"
                text: listRow.row.name
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Text {
                objectName: "sharedRowSummary"
                visible: text.length > 0
                text: listRow.row.summary
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        Text {
            objectName: "sharedRowOwner"
            text: listRow.row.from
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.preferredWidth: 180
            Layout.maximumWidth: 180
        }
        RowLayout {
            spacing: 6
            Layout.preferredWidth: 150
            Layout.maximumWidth: 150
            StatusDot {
                visible: listRow.row.isLive
                runState: 2
                size: 6
            }
            Text {
                objectName: "sharedRowLabel"
                text: listRow.row.label
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: listRow.row.isLive ? Theme.text : Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        Item {
            Layout.preferredWidth: 76
            Layout.rightMargin: 12
            implicitHeight: 24
            SharedAction {
                objectName: "sharedAction"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                title: listRow.row.action
                onClicked: listRow.clicked()
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => listRow.menuRequested(eventPoint.position)
    }
}
