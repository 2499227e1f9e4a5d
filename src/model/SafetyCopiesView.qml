import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The safety copies of the list of imlets, each restorable after a question.
Pane {
    id: view
    objectName: "safetyCopiesView"

    required property RegistryStore store
    property bool showsDone: false
    signal done()

    implicitWidth: 480
    implicitHeight: 360
    padding: 0

    SafetyCopiesModel {
        id: copies
        objectName: "safetyCopiesModel"
        store: view.store
    }

    Component.onCompleted: copies.refresh()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 22
            Layout.bottomMargin: 14

            Label {
                text: "Safety copies"
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Label {
                text: "Imlet keeps copies of its list of imlets (never your project files) before it changes. Restoring replaces the current list, and the current list is copied first, so a restore can be undone."
                font.pixelSize: 12
                opacity: 0.65
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        ListView {
            id: list
            objectName: "safetyCopiesList"
            visible: copies.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: copies
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string dateText
                required property string detailText
                required property bool canRestore
                width: ListView.view.width
                topPadding: 4
                bottomPadding: 4
                leftPadding: 24
                rightPadding: 24
                contentItem: RowLayout {
                    spacing: 12
                    Label {
                        text: Symbols.glyph("doc.on.doc")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 18
                        color: Theme.accent
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Label {
                            text: row.dateText
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.Medium
                        }
                        Label {
                            text: row.detailText
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            opacity: 0.65
                        }
                    }
                    Button {
                        text: "Restore…"
                        enabled: row.canRestore
                        onClicked: copies.ask(row.index)
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "safetyCopiesEmpty"
            visible: copies.count === 0
            spacing: 8
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item { Layout.fillHeight: true }
            Label {
                text: Symbols.glyph("clock.arrow.circlepath")
                font.family: Symbols.fontFamily
                font.pixelSize: 26
                opacity: 0.4
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "No safety copies yet"
                font.pixelSize: 13
                font.weight: Font.Medium
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "They appear after the list changes."
                font.pixelSize: 12
                opacity: 0.65
                Layout.alignment: Qt.AlignHCenter
            }
            Item { Layout.fillHeight: true }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16

            Label {
                objectName: "showInFiles"
                text: "Show in Files"
                font.pixelSize: 12
                font.underline: linkArea.containsMouse
                color: Theme.accent
                MouseArea {
                    id: linkArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: copies.showFolder()
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                visible: view.showsDone
                text: "Done"
                highlighted: true
                onClicked: view.done()
            }
        }
    }

    Dialog {
        id: confirmation
        objectName: "restoreConfirmation"
        anchors.centerIn: parent
        modal: true
        visible: copies.hasPending
        title: "Restore this safety copy?"
        onRejected: copies.cancel()
        contentItem: Label {
            text: copies.pendingMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmRestore"
                text: "Restore"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: copies.confirm()
            }
        }
    }
}
