pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Every imlet at a glance, or only those that run: a plain grid of their
// names; a click shows the imlet's page.
Pane {
    id: gallery
    objectName: "galleryPage"

    required property RegistryStore store
    required property ContentViewState state
    property bool runningOnly: false

    ImletListModel {
        id: imlets
        store: gallery.store
    }

    GridView {
        id: grid
        anchors.fill: parent
        anchors.margins: Theme.spaceLg
        cellWidth: 180
        cellHeight: 64
        clip: true
        model: imlets
        delegate: Item {
            id: tile
            required property string imletID
            required property string name
            required property int runState
            readonly property bool running: look.active
            RunStateLook {
                id: look
                state: tile.runState
            }
            width: grid.cellWidth
            height: visible ? grid.cellHeight : 0
            visible: !gallery.runningOnly || tile.running
            Rectangle {
                anchors.fill: parent
                anchors.margins: Theme.spaceXs
                radius: Theme.radiusMd
                color: Theme.quaternaryFill
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: Theme.spaceSm
                    spacing: Theme.spaceSm
                    StatusDot {
                        runState: tile.runState
                        size: 8
                    }
                    Label {
                        text: tile.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                TapHandler {
                    onTapped: gallery.state.show(tile.imletID)
                }
            }
        }
    }

    Label {
        visible: imlets.count === 0
        anchors.centerIn: parent
        text: "No imlets yet."
        color: Theme.secondaryText
    }
}
