pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Start scripts of an earlier Imlet that did not close normally, still
// running without it. Both answers end in `done`; the host's closing is
// what empties the store's list, so the sheet itself never closes.
Item {
    id: sheet
    objectName: "leftoversSheet"

    required property RegistryStore store
    // The window's state; the answers go through the host's closing.
    property ContentViewState state
    signal done()

    // Taken once: the store's list is emptied as the sheet starts to close.
    property var leftovers: []
    Component.onCompleted: leftovers = store.leftovers
    readonly property bool single: leftovers.length === 1

    implicitWidth: 400
    implicitHeight: content.implicitHeight + 2 * 22

    function leave() {
        sheet.done()
    }
    function stop() {
        // The store checks every group again before it signals it.
        sheet.store.stopLeftovers()
        sheet.done()
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: sheet.visible
        onActivated: sheet.leave()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.stop()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 22
        spacing: 14

        Label {
            objectName: "leftoversTitle"
            text: sheet.single ? "An app is still running from last time"
                               : sheet.leftovers.length + " apps are still running from last time"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
            Layout.fillWidth: true
        }
        Label {
            objectName: "leftoversExplanation"
            text: "Imlet didn't close normally, so these kept running without it. Stop them to free their ports, or leave them running."
            font.pixelSize: 12
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: rows.implicitHeight + 2 * 12

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Theme.quaternaryFill
                opacity: 0.4
            }
            ColumnLayout {
                id: rows
                anchors.fill: parent
                anchors.margins: 12
                spacing: 6

                Repeater {
                    model: sheet.leftovers
                    delegate: RowLayout {
                        id: row
                        objectName: "leftoverRow"
                        required property var modelData
                        spacing: 8

                        StatusDot {
                            // RunState.live
                            runState: 2
                            size: 7
                            Layout.alignment: Qt.AlignVCenter
                        }
                        Text {
                            objectName: "leftoverName"
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: Theme.text
                        }
                        Text {
                            objectName: "leftoverPorts"
                            visible: row.modelData.ports.length > 0
                            text: row.modelData.ports.map(port => ":" + port).join(" ")
                            font.family: Theme.mono.family
                            font.pixelSize: 12
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Item { Layout.fillWidth: true }
            SecondaryButtonStyle {
                objectName: "leaveRunningButton"
                text: "Leave Running"
                onClicked: sheet.leave()
            }
            PrimaryButtonStyle {
                objectName: "stopLeftoversButton"
                text: sheet.single ? "Stop It" : "Stop Them"
                onClicked: sheet.stop()
            }
        }
    }
}
