pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The settings' "AI Tools" section: whether Claude Code and Codex carry
// Imlet's skill, with the button that installs or updates it.
ColumnLayout {
    id: section
    objectName: "aiToolsSection"
    spacing: Theme.spaceSm

    AIToolsSectionState {
        id: tools
        objectName: "aiToolsState"
    }

    // Read again whenever the page comes into view: a tool may have been
    // installed meanwhile.
    readonly property bool shown: visible && Window.visibility !== Window.Hidden
    onShownChanged: if (shown) tools.refresh()

    GroupBox {
        title: "AI Tools"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spaceLg
        Layout.rightMargin: Theme.spaceLg
        ColumnLayout {
            anchors.fill: parent
            spacing: Theme.spaceSm
            Repeater {
                model: tools.rows
                delegate: RowLayout {
                    id: row
                    required property var modelData
                    objectName: "aiTool-" + modelData.tool
                    spacing: Theme.spaceSm
                    Layout.fillWidth: true
                    Label {
                        text: row.modelData.name
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "status"
                        text: row.modelData.status
                        color: Theme.secondaryText
                    }
                    Button {
                        objectName: "skillButton"
                        visible: row.modelData.button.length > 0
                        text: row.modelData.button
                        onClicked: tools.install(row.modelData.tool)
                    }
                }
            }
            Label {
                objectName: "aiToolsError"
                visible: tools.error.length > 0
                text: tools.error
                font.pixelSize: 11
                color: Theme.failure
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    Label {
        text: "The skill adds <code>/imlet</code> to Claude Code and <code>$imlet</code> to Codex. It works in new sessions."
        textFormat: Text.RichText
        font.pixelSize: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spaceLg + Theme.spaceSm
        Layout.rightMargin: Theme.spaceLg
    }
}
