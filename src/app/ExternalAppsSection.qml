pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Imlet

// The settings' "Apps" section: which editor opens project folders and
// which terminal reopens sessions, with the text that says what the
// terminal choice means. "Other…" asks for the editor's desktop file or
// program.
ColumnLayout {
    id: section
    objectName: "externalAppsSection"
    spacing: Theme.spaceMd

    ExternalAppsSectionState {
        id: apps
        objectName: "externalAppsState"
    }

    component PickerRow: ItemDelegate {
        id: pickerRow
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        text: modelData.divider ? "" : modelData.title
        enabled: !modelData.divider
        implicitHeight: modelData.divider ? 9 : implicitContentHeight + topPadding + bottomPadding
        Rectangle {
            visible: pickerRow.modelData.divider
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            width: parent.width - 16
            height: 1
            color: Theme.quaternaryFill
        }
    }

    GroupBox {
        title: "Apps"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spaceLg
        Layout.rightMargin: Theme.spaceLg
        GridLayout {
            anchors.fill: parent
            columns: 2
            columnSpacing: Theme.spaceSm
            Label {
                text: "Editor"
            }
            ComboBox {
                objectName: "editorPicker"
                model: apps.editorRows
                textRole: "title"
                valueRole: "value"
                currentIndex: apps.editorIndex
                delegate: PickerRow {}
                onActivated: index => {
                    if (apps.chooseEditor(index))
                        editorDialog.open()
                }
                Layout.fillWidth: true
            }
            Label {
                text: "Terminal"
            }
            ComboBox {
                objectName: "terminalPicker"
                model: apps.terminalRows
                textRole: "title"
                valueRole: "value"
                currentIndex: apps.terminalIndex
                delegate: PickerRow {}
                onActivated: index => apps.chooseTerminal(index)
                Layout.fillWidth: true
            }
        }
    }
    Label {
        objectName: "terminalFootnote"
        text: apps.footnote
        font.pixelSize: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spaceLg + Theme.spaceSm
        Layout.rightMargin: Theme.spaceLg
    }

    FileDialog {
        id: editorDialog
        objectName: "editorDialog"
        title: "Choose an Editor"
        acceptLabel: "Use This Editor"
        currentFolder: "file:///usr/share/applications"
        nameFilters: ["Applications (*.desktop)", "All files (*)"]
        onAccepted: apps.useCustomEditor(selectedFile)
        onRejected: apps.useCustomEditor("")
    }
}
