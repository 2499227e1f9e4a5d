pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The main window's menus, drawn from the commands' lists. The items' titles
// and order are fixed when the lists change shape; whether each can be
// chosen and its shortcut follow the commands as they change.
MenuBar {
    id: bar
    objectName: "mainMenuBar"

    required property MenuCommands commands

    Component.onCompleted: fill()

    Connections {
        target: bar.commands
        function onMenusChanged() {
            bar.fill()
        }
    }

    function fill() {
        while (bar.count > 0)
            bar.takeMenu(0).destroy()
        if (!bar.commands)
            return
        for (const menu of bar.commands.menus) {
            const made = menuMaker.createObject(bar, { title: menu.title }) as Menu
            for (const entry of menu.items) {
                if (entry.separator)
                    made.addItem(separatorMaker.createObject(made.contentItem) as MenuSeparator)
                else
                    made.addItem(itemMaker.createObject(made.contentItem, { key: entry.key, text: entry.title }) as MenuItem)
            }
            bar.addMenu(made)
        }
    }

    Component {
        id: menuMaker
        Menu {
            objectName: "menu-" + title
            // Wide enough for the longest title beside the longest keys.
            width: 320
            // The Edit items depend on the text field in use; read the
            // states again before they show.
            onAboutToShow: bar.commands.refresh()
        }
    }

    Component {
        id: separatorMaker
        MenuSeparator {}
    }

    Component {
        id: itemMaker
        MenuItem {
            id: entry

            property string key
            readonly property string shortcutText: bar.commands.shortcutTexts[key] ?? ""
            readonly property color ink: highlighted ? palette.highlightedText : palette.windowText

            // The window's own Quit is known by this name.
            objectName: key === "quit" ? "quit" : "menuItem-" + key
            enabled: bar.commands.enabledItems[key] ?? false
            onTriggered: bar.commands.trigger(key)

            contentItem: RowLayout {
                spacing: 28
                opacity: entry.enabled ? 1 : 0.4
                Label {
                    text: entry.text
                    color: entry.ink
                    Layout.fillWidth: true
                }
                Label {
                    text: entry.shortcutText
                    visible: text.length > 0
                    color: entry.ink
                    opacity: 0.65
                }
            }
        }
    }
}
