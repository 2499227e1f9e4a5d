pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// The address or path of an imlet as a button that copies it, saying
// "Copied" for a moment; its menu copies too and can mail the link.
Item {
    id: pill

    property string title
    property string systemImage
    property string help
    property string copyText
    property string copyMenuTitle
    // The link "Send Link…" hands on; empty for none.
    property string sharedItem

    readonly property alias copied: pillState.copied

    implicitWidth: split.implicitWidth
    implicitHeight: split.implicitHeight

    AddressPillState {
        id: pillState
        title: pill.title
        systemImage: pill.systemImage
        copyText: pill.copyText
        copyMenuTitle: pill.copyMenuTitle
        sharedItem: pill.sharedItem
    }

    ShareAnchor {
        anchors.centerIn: parent
        width: parent.width
        height: parent.height
    }

    SplitButton {
        id: split
        anchors.fill: parent
        title: pillState.shownTitle
        systemImage: pillState.shownSymbol
        help: pill.help
        onTriggered: pillState.copy()
    }

    Instantiator {
        model: pillState.menuItems
        delegate: MenuItem {
            id: pillItem

            required property var modelData

            objectName: "addressPillItem"
            text: modelData.title
            onTriggered: pillState.trigger(pillItem.modelData.action)
        }
        onObjectAdded: (index, object) => split.menu.insertItem(index, object as MenuItem)
        onObjectRemoved: (index, object) => split.menu.removeItem(object as MenuItem)
    }
}
