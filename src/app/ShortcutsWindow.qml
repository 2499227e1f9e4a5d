import QtQuick
import QtQuick.Controls
import Imlet

// The keyboard shortcuts of Imlet, for reference.
ApplicationWindow {
    id: window
    objectName: "shortcuts"
    title: "Keyboard Shortcuts"
    width: 380
    height: 520
    minimumWidth: 380
    maximumWidth: 380
    minimumHeight: 520
    maximumHeight: 520
    color: Theme.windowBackground

    required property RegistryStore store
}
