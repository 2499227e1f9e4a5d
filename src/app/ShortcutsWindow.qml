pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The keyboard shortcuts of Imlet, for reference. It only shows; they are
// changed in Settings.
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

    palette.window: Theme.paletteColor(Theme.dark, "window")
    palette.windowText: Theme.paletteColor(Theme.dark, "windowText")
    palette.base: Theme.paletteColor(Theme.dark, "base")
    palette.text: Theme.paletteColor(Theme.dark, "text")
    palette.button: Theme.paletteColor(Theme.dark, "button")
    palette.buttonText: Theme.paletteColor(Theme.dark, "buttonText")
    palette.light: Theme.paletteColor(Theme.dark, "light")
    palette.midlight: Theme.paletteColor(Theme.dark, "midlight")
    palette.mid: Theme.paletteColor(Theme.dark, "mid")
    palette.dark: Theme.paletteColor(Theme.dark, "dark")
    palette.highlight: Theme.paletteColor(Theme.dark, "highlight")
    palette.highlightedText: Theme.paletteColor(Theme.dark, "highlightedText")

    required property RegistryStore store

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroller
            objectName: "shortcutsList"
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                x: 20
                width: scroller.availableWidth - 40
                spacing: 18

                Item {
                    Layout.preferredHeight: 2
                }

                Repeater {
                    model: ShortcutStore.reference
                    delegate: ColumnLayout {
                        id: block
                        required property var modelData
                        objectName: "block-" + modelData.name
                        spacing: 6
                        Layout.fillWidth: true

                        Label {
                            text: block.modelData.name
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Theme.secondaryText
                        }
                        Repeater {
                            model: block.modelData.rows
                            delegate: RowLayout {
                                id: row
                                required property var modelData
                                objectName: "row-" + modelData.title
                                spacing: Theme.spaceSm
                                Layout.fillWidth: true
                                Layout.topMargin: 2
                                Layout.bottomMargin: 2

                                Label {
                                    text: row.modelData.title
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    Layout.fillWidth: true
                                }
                                Label {
                                    objectName: "keys"
                                    text: row.modelData.keys
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: row.modelData.none ? Theme.tertiaryText : Theme.secondaryText
                                }
                            }
                        }
                    }
                }

                Item {
                    Layout.preferredHeight: 2
                }
            }
        }

        Rectangle {
            color: Theme.quaternaryFill
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "editShortcuts"
                text: "Edit Shortcuts\u2026"
                onClicked: App.showSettings("shortcuts")
            }
        }
    }
}
