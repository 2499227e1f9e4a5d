import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The selected imlet's page: its name, what it is and where it lives, and
// the actions of its page.
Pane {
    id: page
    objectName: "imletPage"

    required property RegistryStore store
    required property ContentViewState state

    readonly property var project: state.selectedProjectValue
    readonly property string imletID: state.selectedID
    readonly property bool running: state.selectedRunning

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spaceXl
        spacing: Theme.spaceMd

        Label {
            objectName: "imletPageName"
            text: page.project ? page.project.name : ""
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Label {
            text: page.project ? page.project.summary : ""
            textFormat: Text.PlainText
            visible: text.length > 0
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        Label {
            text: page.project ? page.project.projectPath : ""
            textFormat: Text.PlainText
            font: Theme.mono
            color: Theme.secondaryText
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: Theme.spaceSm
            PrimaryButtonStyle {
                objectName: "imletPageLaunch"
                text: page.running ? "Stop" : "Start"
                symbol: page.running ? "" : "play.fill"
                onClicked: imlets.act(page.imletID)
            }
            SecondaryButtonStyle {
                objectName: "imletPageEdit"
                text: "Edit Imlet…"
                onClicked: page.state.edit(page.imletID)
            }
            SecondaryButtonStyle {
                objectName: "imletPageRemove"
                text: "Remove…"
                onClicked: page.state.requestRemove(page.imletID)
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }

    ImletListModel {
        id: imlets
        store: page.store
    }
}
