pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The welcome of a first launch: the AI tools found here, the skill put into
// those the user leaves on when they press Continue, and a word on the
// programs the skill needs when they are missing.
Item {
    id: sheet
    objectName: "firstRunSheet"

    required property RegistryStore store
    required property ContentViewState state

    signal done()

    implicitWidth: 460
    implicitHeight: content.implicitHeight + 36 + 22

    FirstRunSheetState {
        id: welcome
        objectName: "firstRunState"
        store: sheet.store
    }
    Component.onCompleted: welcome.checkCommandLineTools()

    function finish() {
        if (welcome.finish())
            sheet.done()
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.finish()
    }

    ColumnLayout {
        id: content
        x: 36
        y: 36
        width: sheet.width - 2 * 36
        spacing: 0

        Item {
            implicitWidth: 72
            implicitHeight: 72
            Layout.alignment: Qt.AlignHCenter

            // A plain shadow below the mark: this Qt has no blur.
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: 4
                    width: 72 + 2 * index
                    height: width
                    radius: 22 * 72 / 92 + index
                    color: Qt.rgba(0, 0, 0, 0.25 / 3)
                }
            }
            ImletMark {
                anchors.centerIn: parent
                size: 72
            }
        }

        Label {
            text: "Welcome to Imlet"
            font.pixelSize: 26
            font.bold: true
            color: Theme.text
            Layout.topMargin: 16
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "Everything you make with AI, one click away."
            font.pixelSize: 13
            color: Theme.secondaryText
            Layout.topMargin: 5
            Layout.alignment: Qt.AlignHCenter
        }

        ColumnLayout {
            spacing: 7
            Layout.topMargin: 24
            Layout.fillWidth: true

            Label {
                objectName: "toolsHeader"
                visible: welcome.showsHeader
                text: "Add the Imlet skill to:"
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.secondaryText
                Layout.leftMargin: 12
            }

            Rectangle {
                objectName: "toolsBox"
                Layout.fillWidth: true
                implicitHeight: rows.implicitHeight
                radius: Theme.radiusLg
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.045)
                border.width: 1
                border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.07)

                Column {
                    id: rows
                    width: parent.width

                    Repeater {
                        model: welcome.rows

                        Item {
                            id: row
                            objectName: "toolRow"

                            required property var modelData
                            required property int index

                            width: rows.width
                            height: 56

                            Rectangle {
                                visible: row.index > 0
                                x: 58
                                width: parent.width - x
                                height: 1
                                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)
                            }

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 12

                                ToolIcon {
                                    tool: row.modelData.tool
                                    size: 34
                                }
                                ColumnLayout {
                                    spacing: 2
                                    Label {
                                        objectName: "toolName"
                                        text: row.modelData.name
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                        color: Theme.text
                                    }
                                    Label {
                                        objectName: "toolSubtitle"
                                        text: row.modelData.subtitle
                                        font.pixelSize: 11
                                        color: Theme.secondaryText
                                    }
                                }
                                Item {
                                    Layout.fillWidth: true
                                }
                                Switch {
                                    objectName: "toolSwitch"
                                    visible: row.modelData.control === "switch"
                                    checked: row.modelData.on
                                    onToggled: welcome.setToolOn(row.modelData.tool, !row.modelData.on)
                                    Accessible.name: row.modelData.switchLabel
                                }
                                RowLayout {
                                    objectName: "toolConnected"
                                    visible: row.modelData.control === "connected"
                                    spacing: 4
                                    Text {
                                        text: Symbols.glyph("checkmark")
                                        font.family: Symbols.fontFamily
                                        font.pixelSize: 14
                                        color: Theme.secondaryText
                                    }
                                    Label {
                                        text: "Connected"
                                        font.pixelSize: 12
                                        color: Theme.secondaryText
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "prerequisiteLine"
            visible: welcome.showsPrerequisite
            spacing: 4
            Layout.topMargin: 10
            Layout.alignment: Qt.AlignHCenter
            Label {
                text: "The skill needs Python 3 and git."
                font.pixelSize: 11
                color: Theme.secondaryText
            }
            LinkButtonStyle {
                objectName: "installPrerequisites"
                text: "Install…"
                font.pixelSize: 11
                onClicked: welcome.installCommandLineTools()
            }
        }

        RowLayout {
            objectName: "installCommandLine"
            visible: welcome.showsInstallCommand
            spacing: 8
            Layout.topMargin: 6
            Layout.alignment: Qt.AlignHCenter
            Label {
                objectName: "installCommand"
                text: welcome.installCommand
                textFormat: Text.PlainText
                font.family: Theme.mono.family
                font.pixelSize: 11
                color: Theme.text
            }
            LinkButtonStyle {
                objectName: "copyInstallCommand"
                text: "Copy"
                font.pixelSize: 11
                onClicked: welcome.copyInstallCommand()
            }
        }

        Label {
            objectName: "installError"
            visible: welcome.installError.length > 0
            text: welcome.installError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 11
            color: Theme.failure
            Layout.topMargin: 10
            Layout.fillWidth: true
        }

        PrimaryButtonStyle {
            objectName: "continueButton"
            text: "Continue"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            Layout.preferredWidth: 180
            Layout.topMargin: 26
            Layout.alignment: Qt.AlignHCenter
            onClicked: sheet.finish()
        }

        Label {
            text: "Your projects stay on your computer."
            font.pixelSize: 11
            color: Theme.secondaryText
            Layout.topMargin: 12
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
