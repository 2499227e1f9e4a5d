import QtQuick
import QtQuick.Controls
import Imlet

// The main window: Imlet's root view in the window of the "main" scene.
ApplicationWindow {
    id: window
    objectName: "main"
    title: "Imlet"
    width: 1180
    height: 760
    minimumWidth: 760
    minimumHeight: 560
    color: Theme.windowBackground

    required property RegistryStore store

    // Closing the main window hides the application; the window stays, as
    // it was, for when Imlet is shown again.
    onClosing: close => {
        close.accepted = false
        App.hideAll()
    }

    ContentView {
        anchors.fill: parent
        store: window.store
    }
}
