pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The update window's content for its model's screen: the header with
// Imlet's mark, a bar or the found update's notes, and the buttons whose
// actions the driver put into the model.
Item {
    id: view

    required property UpdateModel model

    implicitWidth: 460
    implicitHeight: column.implicitHeight + Theme.spaceXl * 2 + Theme.spaceMd

    ColumnLayout {
        id: column
        x: Theme.spaceXl
        y: Theme.spaceXl + Theme.spaceMd
        width: view.width - Theme.spaceXl * 2
        spacing: Theme.spaceLg

        RowLayout {
            spacing: Theme.spaceLg
            ImletMark {
                size: 64
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Label {
                    objectName: "updateTitle"
                    text: view.model.title
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: Theme.text
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "updateSubtitle"
                    visible: text.length > 0
                    text: view.model.subtitle
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        ColumnLayout {
            visible: view.model.progress > -2
            spacing: Theme.spaceSm
            Layout.fillWidth: true
            ProgressBar {
                objectName: "updateProgress"
                indeterminate: view.model.progress < 0
                value: Math.max(0, view.model.progress)
                Layout.fillWidth: true
                background: Rectangle {
                    implicitHeight: 6
                    radius: 3
                    color: Theme.quaternaryFill
                }
            }
            Label {
                objectName: "updateProgressText"
                visible: text.length > 0
                text: view.model.progressText
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }

        ColumnLayout {
            visible: view.model.hasNotes
            spacing: Theme.spaceSm
            Layout.fillWidth: true
            Label {
                text: "What's new"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Rectangle {
                radius: Theme.radiusLg
                color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.1)
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(220, notes.implicitHeight + Theme.spaceMd * 2)
                ScrollView {
                    id: scroller
                    anchors.fill: parent
                    anchors.margins: Theme.spaceMd
                    clip: true
                    ScrollBar.vertical.policy: ScrollBar.AsNeeded
                    ColumnLayout {
                        id: notes
                        width: scroller.availableWidth
                        spacing: 4
                        Repeater {
                            model: view.model.noteLines
                            delegate: RowLayout {
                                id: line
                                required property var modelData
                                spacing: 6
                                Layout.fillWidth: true
                                Label {
                                    visible: line.modelData.bullet
                                    text: "•"
                                    font.pixelSize: 13
                                    color: Theme.text
                                    Layout.alignment: Qt.AlignTop
                                }
                                Label {
                                    text: line.modelData.text
                                    font.pixelSize: 13
                                    font.weight: line.modelData.heading ? Font.DemiBold : Font.Normal
                                    color: Theme.text
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }

        Switch {
            objectName: "autoInstallSwitch"
            visible: view.model.showsSwitch
            text: "Install updates automatically"
            checked: view.model.autoInstall
            onToggled: view.model.userSetAutoInstall(checked)
        }

        RowLayout {
            visible: view.model.primaryTitle.length > 0 || view.model.secondaryTitle.length > 0
            spacing: Theme.spaceSm
            Layout.fillWidth: true
            Button {
                objectName: "skipButton"
                visible: view.model.showsSkip
                text: "Skip This Version"
                flat: true
                onClicked: view.model.skip()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "learnMoreButton"
                visible: view.model.showsLearnMore
                text: "Learn More"
                onClicked: view.model.learnMore()
            }
            SecondaryButtonStyle {
                objectName: "secondaryButton"
                visible: view.model.secondaryTitle.length > 0
                text: view.model.secondaryTitle
                onClicked: view.model.secondary()
            }
            PrimaryButtonStyle {
                objectName: "primaryButton"
                visible: view.model.primaryTitle.length > 0
                text: view.model.primaryTitle
                onClicked: view.model.primary()
            }
        }
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: view.model.secondaryTitle.length > 0
        onActivated: view.model.secondary()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.model.primaryTitle.length > 0
        onActivated: view.model.primary()
    }
}
