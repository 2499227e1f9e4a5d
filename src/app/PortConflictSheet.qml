pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Who holds the port an imlet needs, what stopping it would end, and the
// ways on: stop it and start, start on the next free port, or on a port the
// user types. The window hosts it in a dialog of its own and closes that
// when `done` comes; every action ends in `done`.
Item {
    id: sheet
    objectName: "portConflictSheet"

    required property RegistryStore store
    // The store's portConflict as QML reads it.
    required property var conflict
    property bool startExpanded: false
    signal done()

    readonly property color caution: Theme.busy

    implicitWidth: 470
    implicitHeight: content.implicitHeight + 2 * 22

    PortConflictModel {
        id: conflictModel
        objectName: "portConflictModel"
        store: sheet.store
        conflict: sheet.conflict
        startExpanded: sheet.startExpanded
    }

    // Each action does its part in the store, and the sheet goes.
    function cancel() {
        sheet.done()
    }
    function stopAndStart() {
        conflictModel.stopAndStart()
        sheet.done()
    }
    function startOnNewPort() {
        if (conflictModel.newPort > 0) {
            conflictModel.startOnNewPort()
            sheet.done()
        }
    }
    function startOnCustomPort() {
        if (conflictModel.startOnCustomPort())
            sheet.done()
    }
    function showInPorts() {
        conflictModel.showInPorts()
        sheet.done()
    }
    function pressDefault() {
        if (conflictModel.stopIsDefault)
            stopAndStart()
        else
            startOnNewPort()
    }

    Shortcut {
        sequences: ["Escape"]
        enabled: sheet.visible
        onActivated: sheet.cancel()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && !portField.activeFocus
        onActivated: sheet.pressDefault()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 22
        spacing: 14

        Label {
            objectName: "conflictTitle"
            text: conflictModel.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
            Layout.fillWidth: true
        }

        // The holder card.
        Item {
            objectName: "holderCard"
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 2 * 12

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Theme.quaternaryFill
                opacity: 0.4
            }

            RowLayout {
                id: card
                anchors.fill: parent
                anchors.margins: 12
                spacing: 11

                ProjectIcon {
                    objectName: "holderImletIcon"
                    visible: conflictModel.showsImletIcon
                    size: 32
                    cornerRadius: 8
                    iconPath: conflictModel.iconPath
                    initial: conflictModel.iconInitial
                    hue: conflictModel.iconHue
                    Layout.alignment: Qt.AlignTop
                }
                Item {
                    objectName: "holderSymbol"
                    visible: !conflictModel.showsImletIcon
                    implicitWidth: 32
                    implicitHeight: 32
                    Layout.alignment: Qt.AlignTop

                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: Theme.quaternaryFill
                        opacity: 0.7
                    }
                    Text {
                        anchors.centerIn: parent
                        text: Symbols.glyph(conflictModel.holderSymbol)
                        font.family: Symbols.fontFamily
                        font.pixelSize: 17
                        color: Theme.secondaryText
                    }
                }

                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop

                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true

                        StatusDot {
                            runState: conflictModel.liveState
                            size: 7
                            Layout.alignment: Qt.AlignVCenter
                        }
                        Text {
                            objectName: "holderTitle"
                            text: conflictModel.holderTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.text
                            elide: Text.ElideRight
                            // The name keeps its room; the command takes what is left.
                            Layout.maximumWidth: Math.min(implicitWidth, card.width * 0.6)
                        }
                        Text {
                            objectName: "holderCommand"
                            visible: text.length > 0
                            text: conflictModel.holderCommand
                            textFormat: Text.PlainText
                            font.family: Theme.mono.family
                            font.pixelSize: 12
                            color: Theme.secondaryText
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            Layout.preferredWidth: 0
                            Layout.fillWidth: true
                        }
                        Item {
                            visible: !conflictModel.holderCommand.length
                            Layout.fillWidth: true
                        }
                    }
                    Text {
                        objectName: "holderSubtitle"
                        visible: text.length > 0
                        text: conflictModel.holderSubtitle
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                }
            }
        }

        // The warning line.
        RowLayout {
            objectName: "warningLine"
            visible: conflictModel.warning.length > 0
            spacing: 7
            Layout.fillWidth: true

            Text {
                visible: conflictModel.warningSymbol.length > 0
                text: visible ? Symbols.glyph(conflictModel.warningSymbol) : ""
                font.family: Symbols.fontFamily
                font.pixelSize: 14
                color: conflictModel.warningIsCaution ? sheet.caution : Theme.secondaryText
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 0
            }
            Text {
                objectName: "warningText"
                text: conflictModel.warning
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
        }

        // The details section.
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true

            Item {
                objectName: "detailsToggle"
                implicitWidth: toggleRow.implicitWidth
                implicitHeight: toggleRow.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: "Details"

                RowLayout {
                    id: toggleRow
                    spacing: 3
                    Text {
                        text: Symbols.glyph("chevron.right")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 15
                        color: Theme.secondaryText
                        rotation: conflictModel.showingDetails ? 90 : 0
                        Behavior on rotation {
                            enabled: !Theme.reduceMotion
                            NumberAnimation { duration: 180; easing.type: Easing.OutQuad }
                        }
                    }
                    Text {
                        text: "Details"
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.text
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: conflictModel.showingDetails = !conflictModel.showingDetails
                }
            }

            Item {
                id: detailsClip
                objectName: "detailsSection"
                Layout.fillWidth: true
                clip: true
                visible: implicitHeight > 0
                implicitHeight: conflictModel.showingDetails ? details.implicitHeight + 8 : 0
                Behavior on implicitHeight {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 180; easing.type: Easing.OutQuad }
                }

                ColumnLayout {
                    id: details
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 8
                    spacing: 12

                    GridLayout {
                        objectName: "detailsGrid"
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 6
                        Layout.fillWidth: true

                        Repeater {
                            model: conflictModel.detailRows
                            delegate: Text {
                                id: label
                                required property var modelData
                                text: modelData.label
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Theme.secondaryText
                                horizontalAlignment: Text.AlignRight
                                Layout.row: index
                                Layout.column: 0
                                Layout.alignment: Qt.AlignRight | Qt.AlignTop
                                required property int index
                            }
                        }
                        Repeater {
                            model: conflictModel.detailRows
                            delegate: TextEdit {
                                id: value
                                objectName: "detailValue"
                                required property var modelData
                                required property int index
                                // Two lines at most, cut in the middle.
                                text: cut.elidedText
                                textFormat: TextEdit.PlainText
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.WrapAnywhere
                                font.family: modelData.monospaced ? Theme.mono.family : Qt.application.font.family
                                font.pixelSize: 12
                                color: Theme.text
                                selectionColor: Theme.accent
                                Layout.row: index
                                Layout.column: 1
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop

                                TextMetrics {
                                    id: cut
                                    font: value.font
                                    text: value.modelData.value
                                    elide: Text.ElideMiddle
                                    elideWidth: Math.max(0, 2 * value.width - 24)
                                }
                            }
                        }
                    }

                    // The custom-port box.
                    Item {
                        objectName: "customPortBox"
                        Layout.fillWidth: true
                        implicitHeight: box.implicitHeight + 2 * 10

                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: Theme.quaternaryFill
                            opacity: 0.35
                        }

                        ColumnLayout {
                            id: box
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 7

                            Text {
                                text: "Choose a port"
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.text
                            }
                            RowLayout {
                                spacing: 8
                                Layout.fillWidth: true

                                TextField {
                                    id: portField
                                    objectName: "portField"
                                    text: conflictModel.customText
                                    placeholderText: "Port"
                                    Accessible.name: "Port number"
                                    font.family: Theme.mono.family
                                    font.pixelSize: 12
                                    color: Theme.text
                                    placeholderTextColor: Theme.secondaryText
                                    selectionColor: Theme.accent
                                    selectedTextColor: "white"
                                    Layout.preferredWidth: 80
                                    background: Rectangle {
                                        implicitHeight: 26
                                        radius: 5
                                        color: Theme.dark ? Qt.rgba(0, 0, 0, 0.25) : "white"
                                        border.width: portField.activeFocus ? 2 : 1
                                        border.color: portField.activeFocus ? Theme.accent
                                                                            : Qt.rgba(0.5, 0.5, 0.5, 0.45)
                                    }
                                    onTextEdited: conflictModel.customText = text
                                    onAccepted: sheet.startOnCustomPort()
                                }
                                SecondaryButtonStyle {
                                    objectName: "startOnCustomPortButton"
                                    text: "Start on This Port"
                                    implicitHeight: 28
                                    enabled: conflictModel.canStartOnCustomPort
                                    opacity: enabled ? 1 : 0.45
                                    onClicked: sheet.startOnCustomPort()
                                }
                                CheckBox {
                                    id: remember
                                    objectName: "rememberCustom"
                                    text: "Use every time"
                                    font.pixelSize: 12
                                    checked: conflictModel.rememberCustom
                                    onToggled: conflictModel.rememberCustom = checked
                                    indicator: Rectangle {
                                        x: remember.leftPadding
                                        y: (remember.height - height) / 2
                                        implicitWidth: 14
                                        implicitHeight: 14
                                        radius: 3
                                        color: remember.checked ? Theme.accent
                                                                : (Theme.dark ? Qt.rgba(0, 0, 0, 0.25) : "white")
                                        border.width: remember.checked ? 0 : 1
                                        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.6)
                                        Text {
                                            anchors.centerIn: parent
                                            visible: remember.checked
                                            text: Symbols.glyph("checkmark")
                                            font.family: Symbols.fontFamily
                                            font.pixelSize: 12
                                            color: "white"
                                        }
                                    }
                                    contentItem: Text {
                                        leftPadding: remember.indicator.width + remember.spacing
                                        text: remember.text
                                        font: remember.font
                                        color: Theme.text
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                }
                                Item { Layout.fillWidth: true }
                            }
                            Text {
                                objectName: "customMessage"
                                text: conflictModel.customMessage
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: conflictModel.customMessageIsWarning ? sheet.caution : Theme.secondaryText
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                    }

                    Text {
                        objectName: "showInPorts"
                        text: "Show in Ports"
                        font.pixelSize: 12
                        font.underline: linkArea.containsMouse
                        color: Theme.accent
                        Accessible.role: Accessible.Link
                        Accessible.name: text
                        MouseArea {
                            id: linkArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: sheet.showInPorts()
                        }
                    }
                }
            }
        }

        // The buttons, at the trailing edge.
        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Item { Layout.fillWidth: true }

            SecondaryButtonStyle {
                objectName: "cancelButton"
                text: "Cancel"
                onClicked: sheet.cancel()
            }
            SecondaryButtonStyle {
                objectName: "stopButtonFirst"
                visible: conflictModel.stopComesFirst
                text: conflictModel.stopTitle
                onClicked: sheet.stopAndStart()
            }
            SecondaryButtonStyle {
                objectName: "newPortButton"
                visible: conflictModel.stopIsDefault
                text: "Start on New Port"
                enabled: conflictModel.newPort > 0
                opacity: enabled ? 1 : 0.45
                ToolTip.visible: hovered && conflictModel.newPortHelp.length > 0
                ToolTip.text: conflictModel.newPortHelp
                onClicked: sheet.startOnNewPort()
            }
            PrimaryButtonStyle {
                objectName: "newPortDefaultButton"
                visible: !conflictModel.stopIsDefault
                text: "Start on New Port"
                enabled: conflictModel.newPort > 0
                ToolTip.visible: hovered && conflictModel.newPortHelp.length > 0
                ToolTip.text: conflictModel.newPortHelp
                onClicked: sheet.startOnNewPort()
            }
            PrimaryButtonStyle {
                objectName: "stopDefaultButton"
                visible: conflictModel.stopIsDefault
                text: conflictModel.stopTitle
                onClicked: sheet.stopAndStart()
            }
        }
    }
}
