import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The check before adding: name, description, how it starts (with the
// whole text of a start script the folder brought along), what it was made
// with, favourite.
Item {
    id: step

    signal closeRequested()
    signal launchTargetRequested()
    required property AddImletSheetState sheetState

    readonly property bool active: StackView.status === StackView.Active
    readonly property bool typingLines: descriptionField.activeFocus || commandField.activeFocus

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: step.active && !step.typingLines && step.sheetState.canAdd
        onActivated: step.sheetState.add()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            spacing: 14
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 22
            Layout.bottomMargin: 10

            AddSheetIconPreview {
                sheetState: step.sheetState
                size: 56
            }
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Label {
                    objectName: "reviewTitle"
                    text: step.sheetState.reviewTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.text
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "reviewSubtitle"
                    text: step.sheetState.reviewSubtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }
        }

        Rectangle {
            objectName: "existingNotice"
            visible: step.sheetState.existingNotice.length > 0
            radius: 9
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10)
            implicitHeight: noticeRow.implicitHeight + 20
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 6
            RowLayout {
                id: noticeRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Text {
                    text: Symbols.glyph("info.circle.fill")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 15
                    color: Theme.accent
                }
                Label {
                    text: step.sheetState.existingNotice
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.text
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                AddSheetLinkButton {
                    objectName: "openExistingButton"
                    text: "Open It"
                    onClicked: step.sheetState.openExisting()
                }
            }
        }

        Flickable {
            id: form
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight + 12
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            Layout.fillWidth: true
            Layout.fillHeight: true

            GridLayout {
                id: rows
                x: 24
                y: 6
                width: form.width - 48
                columns: 2
                columnSpacing: 14
                rowSpacing: 10

                AddSheetRowLabel {
                    sheetState: step.sheetState
                    text: "Name"
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                }
                TextField {
                    id: nameField
                    objectName: "nameField"
                    color: Theme.text
                    placeholderTextColor: Theme.secondaryText
                    selectionColor: Theme.accent
                    selectedTextColor: "white"
                    background: AddSheetFieldFrame {
                        focused: nameField.activeFocus
                    }
                    text: step.sheetState.name
                    placeholderText: "Name"
                    font.pixelSize: 13
                    Layout.fillWidth: true
                    onTextEdited: step.sheetState.name = text
                }

                AddSheetRowLabel {
                    sheetState: step.sheetState
                    text: "Description"
                    Layout.alignment: Qt.AlignRight | Qt.AlignTop
                    Layout.topMargin: 6
                }
                TextArea {
                    id: descriptionField
                    objectName: "descriptionField"
                    text: step.sheetState.summary
                    textFormat: TextEdit.PlainText
                    placeholderText: "What it does, in a sentence"
                    font.pixelSize: 13
                    wrapMode: TextEdit.Wrap
                    Layout.fillWidth: true
                    Layout.minimumHeight: 2 * descriptionMetrics.height + topPadding + bottomPadding
                    Layout.maximumHeight: 3 * descriptionMetrics.height + topPadding + bottomPadding
                    onTextChanged: if (activeFocus) step.sheetState.summary = text
                    color: Theme.text
                    placeholderTextColor: Theme.secondaryText
                    selectionColor: Theme.accent
                    selectedTextColor: "white"
                    background: AddSheetFieldFrame {
                        focused: descriptionField.activeFocus
                    }
                    FontMetrics {
                        id: descriptionMetrics
                        font: descriptionField.font
                    }
                }

                // How it starts: an existing way, a new script's command, or none yet.
                AddSheetRowLabel {
                    visible: step.sheetState.launchForm !== "newScript"
                    sheetState: step.sheetState
                    text: step.sheetState.launchLabel
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                }
                RowLayout {
                    objectName: "launchRow"
                    visible: step.sheetState.launchForm !== "newScript"
                    spacing: 6
                    Layout.fillWidth: true
                    Label {
                        objectName: "launchValue"
                        text: step.sheetState.launchValue
                        textFormat: Text.PlainText
                        font.family: Theme.mono.family
                        font.pixelSize: 12
                        color: step.sheetState.launchForm === "unclear" ? Theme.secondaryText : Theme.text
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                    SecondaryButtonStyle {
                        objectName: "changeLaunchButton"
                        visible: step.sheetState.launchButton.length > 0
                        text: step.sheetState.launchButton
                        implicitHeight: 24
                        onClicked: step.launchTargetRequested()
                    }
                }

                // A script the folder brought along runs as soon as the
                // imlet starts: it is shown whole before it is adopted.
                Item {
                    visible: adoptedBox.visible
                    implicitWidth: 1
                }
                ColumnLayout {
                    id: adoptedBox
                    objectName: "adoptedScript"
                    visible: step.sheetState.adoptedScriptText.length > 0
                    spacing: 4
                    Layout.fillWidth: true
                    Label {
                        text: "Imlet runs this script from the folder when you start it:"
                        font.pixelSize: 11
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    ScrollView {
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(scriptText.implicitHeight, 110)
                        TextArea {
                            id: scriptText
                            objectName: "adoptedScriptText"
                            readOnly: true
                            selectByMouse: true
                            text: step.sheetState.adoptedScriptText
                            textFormat: TextEdit.PlainText
                            font.family: Theme.mono.family
                            font.pixelSize: 11
                            wrapMode: TextEdit.NoWrap
                            background: Rectangle {
                                radius: 6
                                color: Theme.quaternaryFill
                            }
                        }
                    }
                }

                AddSheetRowLabel {
                    visible: step.sheetState.launchForm === "newScript"
                    sheetState: step.sheetState
                    text: "Starts with"
                    Layout.alignment: Qt.AlignRight | Qt.AlignTop
                    Layout.topMargin: 6
                }
                ColumnLayout {
                    objectName: "commandEditor"
                    visible: step.sheetState.launchForm === "newScript"
                    spacing: 6
                    Layout.fillWidth: true

                    TextArea {
                        id: commandField
                        objectName: "commandField"
                        text: step.sheetState.command
                        textFormat: TextEdit.PlainText
                        placeholderText: "Start command"
                        font.family: Theme.mono.family
                        font.pixelSize: 12
                        wrapMode: TextEdit.Wrap
                        Layout.fillWidth: true
                        Layout.maximumHeight: 4 * commandMetrics.height + topPadding + bottomPadding
                        onTextChanged: if (activeFocus) step.sheetState.command = text
                        color: Theme.text
                        placeholderTextColor: Theme.secondaryText
                        selectionColor: Theme.accent
                        selectedTextColor: "white"
                        background: AddSheetFieldFrame {
                            focused: commandField.activeFocus
                        }
                        FontMetrics {
                            id: commandMetrics
                            font: commandField.font
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Label {
                            text: "Keep the start script"
                            font.pixelSize: 12
                            color: Theme.text
                        }
                        AddSheetSegmented {
                            objectName: "scriptPlace"
                            choices: ["In the project folder", "In Imlet"]
                            current: step.sheetState.scriptInImlet ? 1 : 0
                            onChosen: index => step.sheetState.scriptInImlet = index === 1
                        }
                    }
                    Label {
                        objectName: "scriptCaption"
                        text: step.sheetState.scriptCaption
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }

                AddSheetRowLabel {
                    visible: step.sheetState.expectedAddress.length > 0
                    sheetState: step.sheetState
                    text: "Opens at"
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                }
                Label {
                    visible: step.sheetState.expectedAddress.length > 0
                    text: step.sheetState.expectedAddress
                    textFormat: Text.PlainText
                    font.family: Theme.mono.family
                    font.pixelSize: 12
                    color: Theme.text
                    Layout.fillWidth: true
                }

                Label {
                    text: "Made with"
                    font.pixelSize: 13
                    color: Theme.text
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                }
                ComboBox {
                    objectName: "sourcePicker"
                    model: step.sheetState.sourceChoices
                    currentIndex: step.sheetState.sourceIndex
                    displayText: currentIndex < 0 ? step.sheetState.source : currentText
                    font.pixelSize: 12
                    implicitHeight: 28
                    Layout.preferredWidth: 180
                    onActivated: index => step.sheetState.source = step.sheetState.sourceChoices[index]
                }

                Label {
                    text: "Add to Favorites"
                    font.pixelSize: 13
                    color: Theme.text
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                }
                Switch {
                    objectName: "favoriteSwitch"
                    checked: step.sheetState.isFavorite
                    onToggled: step.sheetState.isFavorite = checked
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16

            AddSheetLinkButton {
                objectName: "moreOptionsButton"
                text: "More Options…"
                enabled: step.sheetState.hasName
                onClicked: step.sheetState.moreOptions()
            }
            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "backButton"
                text: "Back"
                onClicked: step.sheetState.backFromReview()
            }
            SecondaryButtonStyle {
                objectName: "changeLinkButton"
                visible: step.sheetState.isLink
                text: "Change Link"
                symbol: "arrow.triangle.2.circlepath"
                onClicked: step.sheetState.changeLink()
            }
            PrimaryButtonStyle {
                objectName: "addButton"
                text: "Add Imlet"
                enabled: step.sheetState.canAdd
                onClicked: step.sheetState.add()
            }
        }
    }
}
