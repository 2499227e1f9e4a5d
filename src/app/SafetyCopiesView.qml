pragma ComponentBehavior: Bound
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

    // The view may be built long before it is shown (a tab, a dialog), so the
    // copies are read each time it comes on screen.
    onVisibleChanged: if (visible) copies.refresh()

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

        // An inset list: the rows sit on one rounded card, apart from the
        // window's edges, with hairlines between them.
        Rectangle {
            visible: copies.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            radius: Theme.radiusMd
            color: Qt.lighter(view.palette.window, 1.07)
            border.color: view.palette.midlight

            ListView {
                id: list
                objectName: "safetyCopiesList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: copies
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: row
                    required property int index
                    required property string dateText
                    required property string detailText
                    required property bool canRestore
                    width: ListView.view.width
                    implicitHeight: rowContent.implicitHeight + 8 + 12
                    height: implicitHeight

                    RowLayout {
                        id: rowContent
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        anchors.topMargin: 4 + 6
                        anchors.bottomMargin: 4 + 6
                        spacing: 12
                        Label {
                            text: Symbols.glyph("doc.on.doc")
                            font.family: Symbols.fontFamily
                            font.pixelSize: 18
                            color: Theme.accent
                            Layout.alignment: Qt.AlignVCenter
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            Label {
                                text: row.dateText
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                text: row.detailText
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                opacity: 0.65
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        Button {
                            objectName: "restoreButton"
                            text: "Restore…"
                            enabled: row.canRestore
                            Layout.alignment: Qt.AlignVCenter
                            onClicked: copies.ask(row.index)
                        }
                    }
                    Rectangle {
                        visible: row.index < copies.count - 1
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.leftMargin: 12 + 18 + 12
                        height: 1
                        color: view.palette.midlight
                    }
                }
            }
        }

        Item {
            objectName: "safetyCopiesEmpty"
            visible: copies.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 8
                Label {
                    text: Symbols.glyph("clock.arrow.circlepath")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 26
                    font.weight: Font.Light
                    opacity: 0.4
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    text: "No safety copies yet"
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    text: "They appear after the list changes."
                    font.pixelSize: 12
                    opacity: 0.65
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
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
                objectName: "doneButton"
                visible: view.showsDone
                text: "Done"
                highlighted: true
                onClicked: view.done()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.showsDone && view.visible && !copies.hasPending
        onActivated: view.done()
    }

    Dialog {
        id: confirmation
        objectName: "restoreConfirmation"
        anchors.centerIn: parent
        modal: true
        visible: copies.hasPending
        title: "Restore this safety copy?"
        width: Math.min(view.width - 48, 420)
        // However the question goes away (Cancel, Escape, a click outside),
        // nothing stays pending.
        onClosed: copies.cancel()
        contentItem: Label {
            text: copies.pendingMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "cancelRestore"
                text: "Cancel"
                DialogButtonBox.buttonRole: Dialog.RejectRole
            }
            Button {
                objectName: "confirmRestore"
                text: "Restore"
                palette.buttonText: "#c62828"
                DialogButtonBox.buttonRole: Dialog.DestructiveRole
                onClicked: copies.confirm()
            }
        }
    }
}
