import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Imlet"
    width: 1180
    height: 760
    minimumWidth: 760
    minimumHeight: 560
    visible: true

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            text: "Imlets"
            font.pixelSize: 22
            font.bold: true
        }

        Label {
            objectName: "registryError"
            visible: ImletList.errorMessage.length > 0
            text: ImletList.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#b3261e"
            Layout.fillWidth: true
        }

        Label {
            objectName: "emptyText"
            visible: ImletList.names.length === 0 && ImletList.errorMessage.length === 0
            text: "No imlets yet."
            textFormat: Text.PlainText
            opacity: 0.6
        }

        ListView {
            objectName: "imletNames"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: ImletList.names
            delegate: ItemDelegate {
                required property string modelData
                width: ListView.view.width
                text: modelData
                contentItem: Label {
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
        }
    }
}
