pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Every preference of Imlet, one page at a time; the page shown is itself a
// setting, so it survives closing the window and restarting.
ApplicationWindow {
    id: window
    objectName: "settings"
    title: "Settings"
    width: 540
    height: 580
    minimumWidth: 540
    maximumWidth: 540
    minimumHeight: 580
    maximumHeight: 580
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

    SettingsModel {
        id: settings
        objectName: "settingsModel"
    }

    header: TabBar {
        id: tabs
        objectName: "settingsTabs"
        currentIndex: settings.tabIndex
        Repeater {
            model: settings.tabs
            delegate: TabButton {
                id: tabButton
                required property var modelData
                objectName: "tab-" + modelData.tag
                text: modelData.title
                contentItem: Item {
                    implicitWidth: children[0].implicitWidth
                    implicitHeight: children[0].implicitHeight
                    ButtonLabel {
                        anchors.centerIn: parent
                        symbol: tabButton.modelData.symbol
                        text: tabButton.text
                        font: tabButton.font
                        color: tabButton.checked ? Theme.accent : Theme.text
                    }
                }
                onClicked: settings.tab = modelData.tag
            }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex

        GeneralSettings {}

        ProfilePage {
            objectName: "profilePage"
            store: window.store
        }

        ShortcutsSettingsTab {
            objectName: "shortcutsPage"
        }

        SafetyCopiesView {
            objectName: "safetyPage"
            store: window.store
            showsDone: false
        }
    }
}
