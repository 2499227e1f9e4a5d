import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The page's controls side by side, for looking at in light and dark. The
// test hands over the store and a record to open.
Rectangle {
    id: gallery

    required property RegistryStore store
    required property var project
    property int liveState: 0

    width: 640
    height: 520
    color: Theme.windowBackground

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.spaceXl
        spacing: Theme.spaceXl

        Row {
            spacing: 2
            DetailTabButton { title: "Overview"; isSelected: true }
            DetailTabButton { title: "Output"; dotState: gallery.liveState }
            DetailTabButton { title: "Sessions"; count: 3 }
            DetailTabButton { title: "Later"; isEnabled: false; disabledHelp: "Not yet" }
        }

        RowLayout {
            spacing: Theme.spaceSm
            Layout.fillWidth: true
            StatTile { title: "Status"; text: "Live"; Layout.fillWidth: true }
            StatTile { title: "Port"; text: "5173"; Layout.fillWidth: true }
            StatTile { title: "Type"; text: "Document"; Layout.fillWidth: true }
        }

        ColumnLayout {
            spacing: Theme.spaceMd
            Layout.fillWidth: true
            InfoField {
                icon: "folder"
                title: "Core files"
                value: "~/Projects/a-rather-long-folder-name/that-goes-on/and-on/until-it-needs/two-lines/notes"
                copies: "~/Projects/notes"
                reveals: "~/Projects/notes"
                Layout.fillWidth: true
            }
            InfoField {
                icon: "doc"
                title: "Launches"
                value: ""
                Layout.fillWidth: true
            }
            InfoField {
                icon: "terminal"
                title: "Made with"
                value: "Claude Code"
                plainValue: true
                copies: "Claude Code"
                Layout.fillWidth: true
            }
        }

        FlowLayout {
            Layout.fillWidth: true
            OpenSplitButton {
                store: gallery.store
                project: gallery.project
            }
            AddressPill {
                title: "example.com/…"
                systemImage: "link"
                help: "Copy https://example.com/docs"
                copyText: "https://example.com/docs"
                copyMenuTitle: "Copy Link"
                sharedItem: "https://example.com/docs"
            }
            SplitButton {
                title: "Editor"
                systemImage: "chevron.left.forwardslash.chevron.right"
                help: "Open the project folder in your editor"
            }
            SplitButton {
                title: "Editor"
                systemImage: "chevron.left.forwardslash.chevron.right"
                iconOnly: true
            }
        }
    }
}
