pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The root of the main window: the sidebar beside the page it picks, every
// sheet and alert of the window one at a time, the drop target that turns
// a dropped folder, file or web address into an add, and the notice toast.
Item {
    id: root
    objectName: "contentView"

    required property RegistryStore store
    readonly property ContentViewState state: viewState

    ContentViewState {
        id: viewState
        objectName: "contentState"
        store: root.store
    }

    Component.onCompleted: viewState.appeared()

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal

        SidebarColumn {
            id: sidebar
            objectName: "sidebarColumn"
            store: root.store
            state: viewState
            visible: !header.sidebarHidden
            SplitView.minimumWidth: 240
            SplitView.preferredWidth: 270
            SplitView.maximumWidth: 340
        }

        ColumnLayout {
            spacing: 0
            SplitView.fillWidth: true

            ContentHeader {
                id: header
                state: viewState
                Layout.fillWidth: true
            }

            DetailSwitch {
                store: root.store
                state: viewState
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }

    DropArea {
        objectName: "dropTarget"
        anchors.fill: parent
        keys: ["text/uri-list", "text/plain"]
        onEntered: drag => viewState.dropping = true
        onExited: viewState.dropping = false
        onDropped: drop => {
            viewState.dropping = false
            // Only the first item counts.
            if (drop.hasUrls ? viewState.addDropped(drop.urls[0]) : (drop.hasText && viewState.addText(drop.text)))
                drop.accept()
        }
    }

    NoticeToast {
        store: root.store
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
    }

    SheetHost {
        store: root.store
        state: viewState
    }

    RelinkDialog {
        store: root.store
    }
}
