pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

ApplicationWindow {
    id: window
    objectName: "main"
    title: "Imlet"
    width: 1180
    height: 760
    minimumWidth: 760
    minimumHeight: 560
    color: Theme.windowBackground

    required property RegistryStore store

    // Closing the main window hides the application; the window stays, as
    // it was, for when Imlet is shown again.
    onClosing: close => {
        close.accepted = false
        App.hideAll()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "Imlets"
                font.pixelSize: 22
                font.bold: true
                Layout.fillWidth: true
            }
            Button {
                objectName: "showSettings"
                text: "Settings…"
                onClicked: App.showSettings("")
            }
            Button {
                objectName: "quit"
                text: "Quit Imlet"
                onClicked: App.quit()
            }
        }

        ImletListModel {
            id: imlets
            store: window.store
        }

        Label {
            objectName: "emptyText"
            visible: imlets.count === 0
            text: "No imlets yet."
            opacity: 0.6
        }

        ListView {
            objectName: "imletNames"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: imlets
            delegate: ItemDelegate {
                id: row
                required property string imletID
                required property string name
                required property string stateTitle
                required property int runState
                required property string actionTitle
                required property bool canAct
                width: ListView.view.width
                contentItem: RowLayout {
                    spacing: 12
                    // A stopped imlet has no dot; the slot keeps the names in line.
                    Item {
                        implicitWidth: 8
                        implicitHeight: 8
                        StatusDot {
                            anchors.centerIn: parent
                            runState: row.runState
                            size: 8
                        }
                    }
                    Label {
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Label {
                        text: row.stateTitle
                        opacity: 0.65
                    }
                    Button {
                        objectName: "act-" + row.imletID
                        text: row.actionTitle
                        enabled: row.canAct
                        onClicked: imlets.act(row.imletID)
                    }
                }
            }
        }
    }

    // The short confirmation near the bottom edge; the store clears it.
    Pane {
        id: noticeLabel
        objectName: "notice"
        visible: window.store.notice.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        padding: 10
        background: Rectangle {
            radius: height / 2
            color: palette.window
            border.color: palette.mid
        }
        contentItem: RowLayout {
            spacing: 8
            Label {
                text: Symbols.glyph("checkmark.circle.fill")
                font.family: Symbols.fontFamily
                font.pixelSize: 16
                color: Theme.accent
            }
            Label {
                text: window.store.notice
                textFormat: Text.PlainText
            }
        }
    }

    Dialog {
        id: errorAlert
        objectName: "errorAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 460)
        modal: true
        visible: window.store.errorMessage.length > 0
        title: "Imlet"
        standardButtons: Dialog.Ok
        onClosed: window.store.dismissError()
        contentItem: Label {
            text: window.store.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }

    RelinkDialog {
        store: window.store
    }
}
