import QtQuick
import QtQuick.Controls
import Imlet

// Placeholder: the profile others see, in the settings window.
Pane {
    property RegistryStore store

    Label {
        text: "Profile"
    }
}
