import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The output tab of an imlet with a start script: a placeholder while the
// imlet has no run; otherwise the run's state and a toolbar, what it printed,
// and, while it runs, a line for typing replies into its terminal.
Item {
    id: pane
    objectName: "outputPane"

    property RegistryStore store
    // The imlet's record, as the store hands records to views.
    property var project
    property ManagedRun run
    // The title of the control that sends a failure to an AI tool; empty
    // hides the control.
    property string sendErrorTitle

    implicitWidth: 720
    implicitHeight: 460

    OutputPaneState {
        id: paneState
        objectName: "outputPaneState"
        store: pane.store
        project: pane.project
        run: pane.run
        sendErrorTitle: pane.sendErrorTitle
    }

    component ToolbarButton: ToolButton {
        id: toolbarButton
        property string symbol
        property string tip
        flat: true
        focusPolicy: Qt.NoFocus
        font.pixelSize: 11
        leftPadding: 6
        rightPadding: 6
        topPadding: 3
        bottomPadding: 3
        ToolTip.visible: hovered && tip.length > 0
        ToolTip.text: tip
        ToolTip.delay: 500
        contentItem: ButtonLabel {
            text: toolbarButton.text
            symbol: toolbarButton.symbol
            font: toolbarButton.font
            color: Theme.text
        }
        background: Rectangle {
            radius: 5
            color: Theme.quaternaryFill
            opacity: toolbarButton.down ? 1 : (toolbarButton.hovered ? 0.6 : 0)
        }
    }

    component SegmentButton: AbstractButton {
        id: segment
        property bool selected
        font.pixelSize: 11
        leftPadding: 9
        rightPadding: 9
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 20
        contentItem: Text {
            text: segment.text
            font: segment.font
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 4
            color: segment.selected ? Theme.windowBackground : "transparent"
            border.width: segment.selected ? 1 : 0
            border.color: Theme.quaternaryFill
        }
    }

    // No run yet.
    ColumnLayout {
        objectName: "outputPlaceholder"
        visible: !paneState.hasRun
        anchors.centerIn: parent
        spacing: 10

        Text {
            text: Symbols.glyph("terminal")
            font.family: Symbols.fontFamily
            font.pixelSize: 26
            font.weight: Font.Light
            color: Theme.tertiaryText
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: "Not running"
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.text
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: "Start this imlet to see its terminal output here."
            font.pixelSize: 12
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
        PrimaryButtonStyle {
            objectName: "placeholderStart"
            text: "Start"
            symbol: "play.fill"
            Layout.topMargin: 4
            Layout.alignment: Qt.AlignHCenter
            onClicked: paneState.launch()
        }
    }

    ColumnLayout {
        objectName: "outputLog"
        visible: paneState.hasRun
        anchors.fill: parent
        spacing: 10

        RowLayout {
            objectName: "outputToolbar"
            spacing: 8
            Layout.fillWidth: true

            Item {
                implicitWidth: 7
                implicitHeight: 7
                Rectangle {
                    objectName: "stoppedDot"
                    visible: paneState.stopped
                    anchors.fill: parent
                    radius: 3.5
                    color: Theme.secondaryText
                }
                StatusDot {
                    visible: !paneState.stopped
                    anchors.centerIn: parent
                    runState: paneState.runState
                    size: 7
                }
            }
            Text {
                objectName: "stateText"
                text: paneState.stateText
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.text
            }
            Text {
                objectName: "startTime"
                text: paneState.startTimeText
                font.pixelSize: 11
                color: Theme.secondaryText
            }
            Item {
                Layout.fillWidth: true
            }
            SendErrorButton { visible: paneState.sendErrorShown; store: pane.store; imletID: pane.project ? pane.project.id : ""; title: pane.sendErrorTitle; canResume: paneState.canResume }
            ToolbarButton {
                objectName: "addressButton"
                visible: paneState.addressShown
                text: paneState.addressText
                symbol: "safari"
                onClicked: paneState.openAddress()
            }
            ToolbarButton {
                objectName: "startAgainButton"
                visible: !paneState.isRunning
                text: "Start Again"
                symbol: "play.fill"
                onClicked: paneState.launch()
            }
            ToolbarButton {
                objectName: "findButton"
                text: "Find"
                symbol: "magnifyingglass"
                tip: "Find in this output"
                onClicked: paneState.find()
            }
            ToolbarButton {
                objectName: "firstErrorButton"
                text: "First Error"
                symbol: "exclamationmark.triangle"
                tip: "Jump to the first error line"
                onClicked: paneState.jumpToFirstError()
            }
            Rectangle {
                objectName: "modePicker"
                implicitWidth: modes.implicitWidth + 4
                implicitHeight: modes.implicitHeight + 4
                radius: 6
                color: Theme.quaternaryFill
                Accessible.role: Accessible.PageTabList
                Accessible.name: "Output"
                HoverHandler {
                    id: modeHover
                }
                ToolTip.visible: modeHover.hovered
                ToolTip.delay: 500
                ToolTip.text: "Clean: plain text with progress bars collapsed. Full: every line as printed, with terminal colours."

                Row {
                    id: modes
                    anchors.centerIn: parent
                    SegmentButton {
                        objectName: "modeClean"
                        text: "Clean"
                        selected: !paneState.colored
                        onClicked: paneState.outputMode = "clean"
                    }
                    SegmentButton {
                        objectName: "modeFull"
                        text: "Full"
                        selected: paneState.colored
                        onClicked: paneState.outputMode = "full"
                    }
                }
            }
            ToolbarButton {
                objectName: "clearButton"
                text: "Clear"
                onClicked: paneState.clear()
            }
            ToolbarButton {
                objectName: "logFileButton"
                text: "Log File"
                symbol: "doc.text.magnifyingglass"
                onClicked: paneState.revealLog()
            }
        }

        Rectangle {
            objectName: "outputArea"
            color: "#141419"
            radius: 12
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true

            OutputTextView {
                anchors.fill: parent
                text: paneState.shownText
                colored: paneState.colored
            }
            Text {
                objectName: "waitingText"
                visible: paneState.waitingForOutput
                x: 14
                y: 14
                text: "Waiting for output…"
                font.family: Theme.mono.family
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.45)
            }
        }

        Rectangle {
            objectName: "replyBar"
            visible: paneState.isRunning
            implicitHeight: 32
            radius: 9
            color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                           Theme.quaternaryFill.a * 0.5)
            Layout.fillWidth: true

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8

                Text {
                    text: Symbols.glyph("chevron.right")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: Theme.secondaryText
                }
                TextField {
                    id: replyField
                    objectName: "replyField"
                    placeholderText: "Type a reply and press Return"
                    placeholderTextColor: Theme.tertiaryText
                    color: Theme.text
                    font.family: Theme.mono.family
                    font.pixelSize: 11
                    selectionColor: Theme.accent
                    selectedTextColor: "white"
                    leftPadding: 0
                    rightPadding: 0
                    background: null
                    Layout.fillWidth: true
                    // The field keeps the focus, for the next reply.
                    onAccepted: {
                        paneState.sendReply(replyField.text)
                        replyField.clear()
                    }
                }
                ToolbarButton {
                    objectName: "sendReturnButton"
                    text: "Send Return"
                    tip: "Press Return in the running program"
                    onClicked: paneState.sendReturn()
                }
            }
        }
    }
}
