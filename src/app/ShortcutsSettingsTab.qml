pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Every shortcut by group; the customisable ones are recorded, cleared and
// reset here, the standard ones only shown.
ScrollView {
    id: tab
    objectName: "shortcutsSettingsTab"
    contentWidth: availableWidth

    ColumnLayout {
        width: tab.availableWidth
        spacing: Theme.spaceMd

        Item {
            Layout.preferredHeight: Theme.spaceSm
        }

        Repeater {
            model: ShortcutStore.layout
            delegate: GroupBox {
                id: section
                required property var modelData
                objectName: "group-" + modelData.name
                title: modelData.name
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spaceLg
                Layout.rightMargin: Theme.spaceLg

                ColumnLayout {
                    anchors.fill: parent
                    spacing: Theme.spaceXs

                    Repeater {
                        model: section.modelData.rows
                        delegate: RowLayout {
                            id: row
                            required property var modelData
                            readonly property bool customisable: modelData.action.length > 0
                            objectName: "row-" + modelData.title
                            spacing: Theme.spaceSm
                            Layout.fillWidth: true
                            Layout.minimumHeight: 30

                            Label {
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                            }
                            ShortcutRecorderControl {
                                visible: row.customisable
                                action: row.modelData.action
                            }
                            Label {
                                id: fixedKeys
                                objectName: "keys"
                                visible: !row.customisable
                                text: row.modelData.keys
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Theme.secondaryText
                                Layout.rightMargin: Theme.spaceSm
                                ToolTip.text: row.modelData.tip
                                ToolTip.visible: row.modelData.tip.length > 0 && keysHover.hovered
                                HoverHandler {
                                    id: keysHover
                                }
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            spacing: Theme.spaceSm
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spaceLg + Theme.spaceSm
            Layout.rightMargin: Theme.spaceLg
            Layout.bottomMargin: Theme.spaceLg

            Label {
                text: "Click a shortcut, then press the new keys. Backspace clears it; Esc cancels."
                font.pixelSize: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "restoreDefaults"
                text: "Restore Defaults"
                onClicked: ShortcutStore.restoreDefaults()
            }
        }
    }
}
