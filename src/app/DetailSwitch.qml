import QtQuick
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

    function load() {
        const given = {store: detail.store, state: detail.state}
        switch (detail.shown) {
        case "network":
            page.setSource("NetworkPage.qml", {store: detail.store, state: detail.state, center: detail.store.sharingCenter})
            return
        case "ports":
            page.setSource("PortsView.qml", {store: detail.store})
            return
        case "gallery":
            page.setSource("GalleryPage.qml", {store: detail.store, state: detail.state, runningOnly: detail.state.page === "running"})
            return
        case "imlet":
            // A page of its own for every imlet, so no view state carries
            // over from the one shown before.
            detail.pageID = detail.state.selectedID
            page.setSource("ProjectDetail.qml", {store: detail.store, state: detail.state, projectID: detail.pageID})
            return
        }
        page.setSource("EmptyDetail.qml", given)
    }

    // The imlet whose page is loaded; a change of its record keeps the page.
    property string pageID

    onShownChanged: load()
    Connections {
        target: detail.state
        function onSelectionChanged() {
            if (detail.shown === "imlet" && detail.state.selectedID !== detail.pageID)
                detail.load()
        }
    }
    Component.onCompleted: load()

    Loader {
        id: page
        objectName: "detail"
        anchors.fill: parent
    }

    Connections {
        target: detail.shown === "ports" ? page.item : null
        ignoreUnknownSignals: true
        function onShowImlet(id) {
            detail.state.show(id)
        }
    }

    // Only the gallery has the property; another page as target would warn.
    Binding {
        target: detail.shown === "gallery" ? page.item : null
        property: "runningOnly"
        value: detail.state.page === "running"
        when: detail.shown === "gallery" && page.status === Loader.Ready
    }
}
