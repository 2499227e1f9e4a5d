pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// What the detail column shows for the page: My Network (while sharing is
// there), the ports, the gallery, or the selected imlet's page.
Item {
    id: detail

    required property RegistryStore store
    required property ContentViewState state

    readonly property string shown: {
        const page = detail.state.page
        if (page === "network" && detail.state.sharingAvailable)
            return "network"
        if (page === "ports")
            return "ports"
        if (page === "gallery" || page === "running")
            return "gallery"
        return detail.state.selectedID.length > 0 ? "imlet" : "empty"
    }

    Loader {
        objectName: "detail-" + detail.shown
        anchors.fill: parent
        sourceComponent: {
            switch (detail.shown) {
            case "network": return networkPage
            case "ports": return portsPage
            case "gallery": return galleryPage
            case "imlet": return imletPage
            }
            return emptyState
        }
    }

    Component {
        id: networkPage
        Pane {
            Label {
                anchors.centerIn: parent
                text: "My Network"
                color: Theme.secondaryText
            }
        }
    }

    Component {
        id: portsPage
        Pane {
            Label {
                anchors.centerIn: parent
                text: "Ports"
                color: Theme.secondaryText
            }
        }
    }

    Component {
        id: galleryPage
        GalleryStandIn {
            store: detail.store
            state: detail.state
            runningOnly: detail.state.page === "running"
        }
    }

    Component {
        id: imletPage
        ImletPageStandIn {
            store: detail.store
            state: detail.state
        }
    }

    Component {
        id: emptyState
        Item {
            objectName: "emptyState"
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 12
                ImletMark {
                    size: 52
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: "Choose an imlet"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: "Everything you’ve made is one click away."
                    font.pixelSize: 13
                    color: Theme.secondaryText
                    Layout.alignment: Qt.AlignHCenter
                }
                PrimaryButtonStyle {
                    objectName: "emptyAdd"
                    text: "Add Imlet"
                    onClicked: detail.state.beginAdd()
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }
}
