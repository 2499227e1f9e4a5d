pragma ComponentBehavior: Bound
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

    // The theme's palette, followed at once when the theme turns dark.
    palette.window: Theme.paletteColor(Theme.dark, "window")
    palette.windowText: Theme.paletteColor(Theme.dark, "windowText")
    palette.base: Theme.paletteColor(Theme.dark, "base")
    palette.alternateBase: Theme.paletteColor(Theme.dark, "alternateBase")
    palette.text: Theme.paletteColor(Theme.dark, "text")
    palette.button: Theme.paletteColor(Theme.dark, "button")
    palette.buttonText: Theme.paletteColor(Theme.dark, "buttonText")
    palette.placeholderText: Theme.paletteColor(Theme.dark, "placeholderText")
    palette.light: Theme.paletteColor(Theme.dark, "light")
    palette.midlight: Theme.paletteColor(Theme.dark, "midlight")
    palette.mid: Theme.paletteColor(Theme.dark, "mid")
    palette.dark: Theme.paletteColor(Theme.dark, "dark")
    palette.highlight: Theme.paletteColor(Theme.dark, "highlight")
    palette.highlightedText: Theme.paletteColor(Theme.dark, "highlightedText")
    palette.toolTipBase: Theme.paletteColor(Theme.dark, "toolTipBase")
    palette.toolTipText: Theme.paletteColor(Theme.dark, "toolTipText")

    required property RegistryStore store

    // Closing the main window hides the application; the window stays, as
    // it was, for when Imlet is shown again.
    onClosing: close => {
        close.accepted = false
        App.hideAll()
    }

    ContentView {
        id: content
        anchors.fill: parent
        store: window.store
    }

    menuBar: MainMenuBar {
        commands: menuCommands
    }

    MenuCommands {
        id: menuCommands
        objectName: "menuCommands"
        store: window.store
        state: content.state
        window: window
    }

    // The first time the window shows, its content fades in.
    WindowFadeIn {
        window: window
        target: content
    }

    MainWindowCommands {
        objectName: "mainWindowCommands"
        state: content.state
    }

    // The menus' keys, answered even while no menu is open.
    Repeater {
        model: menuCommands.keyBindings
        delegate: Item {
            id: binding
            required property var modelData
            Shortcut {
                sequences: [binding.modelData.sequence]
                context: binding.modelData.everywhere ? Qt.ApplicationShortcut : Qt.WindowShortcut
                onActivated: menuCommands.trigger(binding.modelData.key)
            }
        }
    }
    Loader { objectName: "quickOpenLoader"; anchors.fill: parent; Component.onCompleted: setSource("QuickOpenPanel.qml", { store: window.store }) }
}
