pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// The first button of a file's or link's action bar: opens the imlet the
// usual way, and offers the applications that can open it instead.
SplitButton {
    id: button

    required property var project
    required property RegistryStore store

    readonly property OpenerAppList opener: OpenerAppList {
        store: button.store
        project: button.project ?? ({})
    }

    title: "Open"
    systemImage: "arrow.up.right"
    prominent: true
    help: opener.help

    // The heading comes in the same list as the applications, so the menu
    // keeps it first however the list changes.
    Instantiator {
        model: button.opener.menuItems
        delegate: MenuItem {
            id: appItem

            required property var modelData

            objectName: modelData.header ? "openMenuHeader" : "openWithApp"
            text: modelData.title
            enabled: !modelData.header
            icon.name: modelData.iconName
            icon.source: modelData.iconSource
            icon.width: 16
            icon.height: 16
            onTriggered: button.opener.open(appItem.modelData.app)
        }
        onObjectAdded: (index, object) => button.menu.insertItem(index, object as MenuItem)
        onObjectRemoved: (index, object) => button.menu.removeItem(object as MenuItem)
    }
}
