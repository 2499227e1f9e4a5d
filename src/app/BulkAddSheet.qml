pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Imlet

// Adding several projects from a folder that holds them. The folder is asked
// for as soon as the sheet is shown; choosing none closes the sheet.
Item {
    id: sheet
    objectName: "bulkAddSheet"

    required property RegistryStore store
    required property ContentViewState state
    // Whether the folder chooser opens when the sheet is shown; a test that
    // hands the folder to the model itself turns it off.
    property bool asksForFolder: true

    signal done()

    implicitWidth: 520
    implicitHeight: content.implicitHeight + 2 * 22

    BulkAddSheetState {
        id: bulk
        objectName: "bulkAddState"
        store: sheet.store
    }

    function add() {
        if (!bulk.canAdd)
            return
        bulk.addPicked()
        sheet.done()
    }

    FolderDialog {
        id: chooser
        title: "Choose a folder that holds your projects, like Documents or ~/code."
        acceptLabel: "Look Inside"
        currentFolder: bulk.startFolder
        onAccepted: if (!bulk.chooseFolder(chooser.selectedFolder)) sheet.done()
        onRejected: sheet.done()
    }
    // The chooser needs the window the sheet is shown in, which the sheet
    // may get only after it is made.
    property bool asked: false
    function askOnce() {
        if (sheet.asksForFolder && !sheet.asked && sheet.Window.window) {
            sheet.asked = true
            chooser.open()
        }
    }
    Component.onCompleted: sheet.askOnce()
    Window.onWindowChanged: sheet.askOnce()

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.add()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 22
        spacing: 12

        Label {
            text: "Add from Folder"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.text
        }

        Label {
            objectName: "choosePrompt"
            visible: !bulk.hasParent
            text: "Choose a folder like Documents or ~/code."
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Layout.fillWidth: true
            Layout.minimumHeight: 200
        }

        Label {
            objectName: "intro"
            visible: bulk.hasParent
            text: bulk.intro
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.secondaryText
            Layout.fillWidth: true
        }

        Rectangle {
            visible: bulk.hasParent && bulk.count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: 260
            radius: Theme.radiusMd
            color: "transparent"
            border.width: 1
            border.color: Theme.quaternaryFill

            ListView {
                id: list
                objectName: "candidateList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: bulk
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                delegate: Item {
                    id: row
                    objectName: "candidateRow"

                    required property int index
                    required property string name
                    required property string hints
                    required property bool picked

                    width: ListView.view.width
                    height: 34

                    // The whole row ticks its box, as its label would.
                    MouseArea {
                        anchors.fill: parent
                        onClicked: bulk.setPicked(row.index, !row.picked)
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 12
                        spacing: Theme.spaceSm

                        CheckBox {
                            objectName: "candidateBox"
                            checked: row.picked
                            onToggled: bulk.setPicked(row.index, !row.picked)
                            Accessible.name: row.name
                        }
                        Label {
                            objectName: "candidateName"
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: Theme.text
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "candidateHints"
                            text: row.hints
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                    }
                }
            }
        }

        Label {
            objectName: "noCandidates"
            visible: bulk.hasParent && bulk.count === 0
            text: "No new folders here."
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Layout.fillWidth: true
            Layout.minimumHeight: 200
        }

        RowLayout {
            spacing: Theme.spaceSm
            Layout.fillWidth: true

            LinkButtonStyle {
                objectName: "selectAll"
                visible: bulk.count > 0
                text: "Select All"
                onClicked: bulk.selectAll()
            }
            LinkButtonStyle {
                objectName: "selectNone"
                visible: bulk.count > 0
                text: "Select None"
                onClicked: bulk.selectNone()
            }
            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: sheet.done()
            }
            PrimaryButtonStyle {
                objectName: "addButton"
                text: bulk.addTitle
                enabled: bulk.canAdd
                onClicked: sheet.add()
            }
        }
    }
}
