pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Which terminal a session action waiting in the store runs in: a tile per
// terminal that can run Imlet's scripts. A tile answers and the sheet goes;
// Cancel (or Escape) only closes it, and the window's dismissal drops the
// question. The window hosts it and closes that when `done` comes.
Item {
    id: sheet
    objectName: "terminalQuestionSheet"

    required property RegistryStore store
    signal done()

    implicitWidth: Math.max(380, content.implicitWidth) + 2 * 22
    implicitHeight: content.implicitHeight + 2 * 22

    TerminalQuestionSheetState {
        id: question
        objectName: "terminalQuestionState"
        store: sheet.store
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: sheet.visible
        onActivated: sheet.done()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 22
        spacing: 18

        Label {
            text: "Where should Claude Code sessions open?"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            Layout.alignment: Qt.AlignHCenter
        }

        RowLayout {
            spacing: 10
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: question.terminals
                delegate: AbstractButton {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "terminalTile_" + modelData.id
                    implicitWidth: 96
                    implicitHeight: 92
                    text: modelData.name
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    onClicked: {
                        question.answer(tile.index)
                        sheet.done()
                    }
                    background: Rectangle {
                        radius: Theme.radiusLg
                        color: Qt.alpha(Theme.windowBackground, 0.7)
                        border.width: 1
                        border.color: Theme.quaternaryFill
                    }
                    leftPadding: 6
                    rightPadding: 6
                    contentItem: ColumnLayout {
                        spacing: 6
                        Image {
                            visible: tile.modelData.iconSource.length > 0
                            source: tile.modelData.iconSource
                            sourceSize.width: 48
                            sourceSize.height: 48
                            Layout.preferredWidth: 48
                            Layout.preferredHeight: 48
                            Layout.alignment: Qt.AlignHCenter
                        }
                        Label {
                            text: tile.text
                            font: tile.font
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignHCenter
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: "You can change this in Settings."
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "terminalQuestionCancel"
                text: "Cancel"
                onClicked: sheet.done()
            }
        }
    }
}
