pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The sidebar's column of the main window.
Pane {
    id: column

    required property RegistryStore store
    required property ContentViewState state

    padding: 0

    ImletListModel {
        id: imlets
        store: column.store
    }

    ListView {
        objectName: "imletNames"
        anchors.fill: parent
        clip: true
        model: imlets
        delegate: ItemDelegate {
            id: row
            required property string imletID
            required property string name
            required property int runState
            required property string actionTitle
            required property bool canAct
            width: ListView.view.width
            highlighted: column.state.selectedID === row.imletID
            onClicked: column.state.show(row.imletID)
            contentItem: RowLayout {
                spacing: Theme.spaceSm
                StatusDot {
                    runState: row.runState
                    size: 8
                }
                Label {
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "act-" + row.imletID
                    text: row.actionTitle
                    enabled: row.canAct
                    onClicked: imlets.act(row.imletID)
                }
            }
        }
    }
}
