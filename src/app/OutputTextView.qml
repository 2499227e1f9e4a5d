import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// What a running start script printed: read-only, selectable text that keeps
// to the end while the user is near it. It draws no background; the pane
// behind it paints the dark area. Every live output view answers the find
// and first-error commands.
Item {
    id: view
    objectName: "outputTextView"

    // The whole buffer to show.
    property string text
    // The full output with its colours; otherwise the clean output.
    property bool colored

    readonly property color textColor: Qt.rgba(0.88, 0.88, 0.88, 1)

    function showFind() {
        findBar.visible = true
        findField.forceActiveFocus()
        findField.selectAll()
    }

    function closeFind() {
        findBar.visible = false
        binding.endFind()
        findField.text = ""
    }

    OutputDocumentBinding {
        id: binding
        objectName: "outputBinding"
        textItem: edit
        flickable: flick
        text: view.text
        colored: view.colored
        findText: findBar.visible ? findField.text : ""
        onFlashRequested: rect => flash.show(rect)
    }

    Connections {
        target: CommandBus
        function onFindInOutput() {
            view.showFind()
        }
        function onJumpToFirstError() {
            binding.jumpToFirstError()
        }
    }

    component FindButton: ToolButton {
        id: findButton
        property string symbol
        property string tip
        flat: true
        implicitWidth: 24
        implicitHeight: 22
        padding: 0
        focusPolicy: Qt.NoFocus
        ToolTip.visible: hovered
        ToolTip.text: tip
        ToolTip.delay: 500
        Accessible.name: tip
        contentItem: Text {
            text: Symbols.glyph(findButton.symbol)
            font.family: Symbols.fontFamily
            font.pixelSize: 15
            color: Qt.rgba(0.88, 0.88, 0.88, 1)
            opacity: 0.8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: findBar
            objectName: "findBar"
            visible: false
            color: Qt.rgba(1, 1, 1, 0.07)
            implicitHeight: 34
            Layout.fillWidth: true

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 6
                spacing: 6

                Text {
                    text: Symbols.glyph("magnifyingglass")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 14
                    color: view.textColor
                    opacity: 0.55
                }
                TextField {
                    id: findField
                    objectName: "findField"
                    placeholderText: "Find in output"
                    placeholderTextColor: Qt.rgba(1, 1, 1, 0.4)
                    color: view.textColor
                    font.family: Theme.mono.family
                    font.pixelSize: 11
                    selectionColor: Theme.accent
                    selectedTextColor: "white"
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 3
                    bottomPadding: 3
                    Layout.fillWidth: true
                    background: Rectangle {
                        radius: 5
                        color: Qt.rgba(1, 1, 1, 0.08)
                        border.width: findField.activeFocus ? 1 : 0
                        border.color: Theme.accent
                    }
                    Keys.onEscapePressed: view.closeFind()
                    Keys.onReturnPressed: event => {
                        if (event.modifiers & Qt.ShiftModifier)
                            binding.findPrevious()
                        else
                            binding.findNext()
                    }
                    Keys.onEnterPressed: event => {
                        if (event.modifiers & Qt.ShiftModifier)
                            binding.findPrevious()
                        else
                            binding.findNext()
                    }
                }
                Text {
                    objectName: "matchSummary"
                    text: binding.matchSummary
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: view.textColor
                    opacity: 0.6
                }
                FindButton {
                    objectName: "findPrevious"
                    symbol: "chevron.up"
                    tip: "Previous match"
                    onClicked: binding.findPrevious()
                }
                FindButton {
                    objectName: "findNext"
                    symbol: "chevron.down"
                    tip: "Next match"
                    onClicked: binding.findNext()
                }
                FindButton {
                    objectName: "findClose"
                    symbol: "xmark"
                    tip: "Close the find bar"
                    onClicked: view.closeFind()
                }
            }
        }

        Flickable {
            id: flick
            objectName: "outputFlickable"
            clip: true
            contentWidth: width
            contentHeight: edit.height
            // Dragging selects text; the wheel and the scroll bar scroll.
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            WheelHandler {
                target: null
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: event => {
                    const step = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * 42
                    const most = Math.max(0, flick.contentHeight - flick.height)
                    flick.contentY = Math.max(0, Math.min(most, flick.contentY - step))
                }
            }

            TextEdit {
                id: edit
                objectName: "outputText"
                width: flick.width
                readOnly: true
                selectByMouse: true
                persistentSelection: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                leftPadding: 10
                rightPadding: 10
                topPadding: 12
                bottomPadding: 12
                color: view.textColor
                font.family: Theme.mono.family
                font.pixelSize: 11
                // While the find bar is open the selection is the current
                // match, drawn apart from the other matches.
                selectionColor: findBar.visible ? "#ff9f0a" : Qt.rgba(0.42, 0.66, 1, 0.45)
                selectedTextColor: findBar.visible ? "#141419" : "white"

                // Where the first error line is, for a moment.
                Rectangle {
                    id: flash
                    objectName: "errorFlash"
                    // Under the text, which stays readable.
                    z: -1
                    visible: false
                    radius: 4
                    color: "#ffd60a"
                    opacity: 0

                    function show(rect) {
                        x = rect.x - 3
                        y = rect.y - 1
                        width = rect.width + 6
                        height = rect.height + 2
                        visible = true
                        flashing.restart()
                    }

                    SequentialAnimation {
                        id: flashing
                        ParallelAnimation {
                            NumberAnimation {
                                target: flash
                                property: "opacity"
                                from: 0.5
                                to: 0.38
                                duration: 120
                            }
                            NumberAnimation {
                                target: flash
                                property: "scale"
                                from: 1
                                to: 1.04
                                duration: 120
                                easing.type: Easing.OutQuad
                            }
                        }
                        ParallelAnimation {
                            NumberAnimation {
                                target: flash
                                property: "opacity"
                                to: 0
                                duration: 280
                                easing.type: Easing.InQuad
                            }
                            NumberAnimation {
                                target: flash
                                property: "scale"
                                to: 1
                                duration: 280
                            }
                        }
                        PropertyAction {
                            target: flash
                            property: "visible"
                            value: false
                        }
                    }
                }
            }
        }
    }
}
