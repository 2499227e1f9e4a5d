pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The gallery before the first imlet: faint ghost cards that sketch the
// gallery to come (the first adds the first imlet and lights up while
// something is dragged over the window), the panel for AI tools that carry
// Imlet's skill, and two wide buttons.
Flickable {
    id: empty

    property RegistryStore store
    property bool dropping: false
    property bool hovering: false

    readonly property real columnWidth: Math.max(0, width - 68)
    readonly property var strengths: emptyState.strengths(empty.columnWidth)
    readonly property bool lit: empty.hovering || empty.dropping

    contentWidth: width
    contentHeight: content.implicitHeight + 14 + 34
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AsNeeded
    }

    EmptyGalleryState {
        id: emptyState
        objectName: "emptyGalleryState"
        store: empty.store
        Component.onCompleted: emptyState.appear()
    }

    ColumnLayout {
        id: content
        x: 34
        y: 14
        width: empty.columnWidth
        spacing: 28

        Row {
            id: ghosts
            objectName: "ghostRow"
            Layout.fillWidth: true
            spacing: 22
            readonly property real cardWidth: (width - spacing * (empty.strengths.length - 1)) / empty.strengths.length
            Repeater {
                model: empty.strengths
                delegate: GhostCard {
                    required property real modelData
                    required property int index
                    objectName: index === 0 ? "firstGhostCard" : "ghostCard"
                    width: ghosts.cardWidth
                    strength: modelData
                    isFirst: index === 0
                    isLit: index === 0 && empty.lit
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                objectName: "skillPanel"
                visible: emptyState.readyTools.length > 0
                Layout.fillWidth: true
                implicitHeight: Math.max(104, panelRow.implicitHeight + 24)
                radius: 14
                color: Qt.alpha(Theme.text, 0.028)
                border.width: 1
                border.color: Qt.alpha(Theme.text, 0.055)

                RowLayout {
                    id: panelRow
                    anchors.fill: parent
                    anchors.leftMargin: 18
                    anchors.rightMargin: 18
                    spacing: 16
                    Row {
                        spacing: -6
                        Accessible.ignored: true
                        Repeater {
                            model: emptyState.readyTools
                            delegate: ToolIcon {
                                required property var modelData
                                tool: modelData.tool
                                size: 38
                            }
                        }
                    }
                    ColumnLayout {
                        spacing: 3
                        Layout.fillWidth: true
                        Text {
                            objectName: "skillTitle"
                            text: emptyState.panelTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }
                        TextEdit {
                            objectName: "skillLine"
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 12
                            color: Theme.secondaryText
                            selectionColor: Theme.accent
                            // Only fixed words and the tools' own invocations
                            // go into this markup.
                            textFormat: TextEdit.RichText
                            text: emptyState.hasCommandLineTools ? emptyState.skillLine(Theme.mono.family, Theme.text) : "This needs git first"
                        }
                        Text {
                            objectName: "installHint"
                            visible: emptyState.installHint.length > 0
                            text: "Run “" + emptyState.installHint + "” in a terminal."
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                    }
                    SecondaryButtonStyle {
                        objectName: "installButton"
                        visible: !emptyState.hasCommandLineTools
                        text: "Install…"
                        onClicked: emptyState.install()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                WideButton {
                    objectName: "pasteLinkButton"
                    text: "Paste a link"
                    symbol: "link"
                    onClicked: emptyState.pasteLink()
                }
                WideButton {
                    objectName: "addFromFolderButton"
                    text: "Add from a folder"
                    symbol: "folder"
                    onClicked: emptyState.addFromFolder()
                }
            }
        }
    }

    component GhostCard: Item {
        id: card

        property real strength: 1
        property bool isFirst: false
        property bool isLit: false
        readonly property color ink: Theme.text

        implicitHeight: 34 + 158 + 53

        Accessible.role: card.isFirst ? Accessible.Button : Accessible.NoRole
        Accessible.name: card.isFirst ? "Add your first imlet" : ""
        Accessible.description: card.isFirst ? "Or drop a folder, file or link on the window" : ""
        Accessible.ignored: !card.isFirst

        Rectangle {
            anchors.fill: parent
            radius: 14
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Qt.alpha(Theme.accent, (card.isLit ? 0.14 : 0.07) * card.strength)
                    Behavior on color {
                        enabled: !Theme.reduceMotion
                        ColorAnimation {
                            duration: 150
                            easing.type: Easing.OutQuad
                        }
                    }
                }
                GradientStop {
                    position: 1
                    color: Qt.alpha(Theme.accent, 0.01)
                }
            }
        }

        // The window sketch, fading out towards the caption.
        Item {
            id: sketch
            x: 18
            y: 34
            width: card.width - 36
            height: 158
            WindowOutline {
                anchors.fill: parent
                closed: true
                fillColor: Qt.alpha(card.ink, 0.02 * card.strength)
            }
            Column {
                anchors.fill: parent
                Item {
                    width: parent.width
                    height: 26
                    Row {
                        x: 11
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5
                        Repeater {
                            model: 3
                            delegate: Rectangle {
                                width: 7
                                height: 7
                                radius: 3.5
                                color: Qt.alpha(card.ink, 0.13 * card.strength)
                            }
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Qt.alpha(card.ink, 0.07 * card.strength)
                }
                Item {
                    width: parent.width
                    height: parent.height - 27
                    Rectangle {
                        anchors.centerIn: parent
                        width: 54
                        height: 54
                        radius: 13
                        color: Qt.alpha(card.ink, 0.06 * card.strength)
                    }
                    Text {
                        objectName: "ghostPlus"
                        visible: card.isFirst
                        anchors.centerIn: parent
                        text: Symbols.glyph("plus")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 26
                        color: card.isLit ? Theme.accent : Theme.secondaryText
                    }
                }
            }
            WindowOutline {
                anchors.fill: parent
                lineWidth: 1
                lineColor: Qt.alpha(card.ink, 0.1 * card.strength)
            }
            // Stands in for a fading mask: the card's own lower colour laid
            // over the sketch's last quarter.
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.bottomMargin: -1
                height: parent.height * 0.28 + 1
                gradient: Gradient {
                    GradientStop {
                        position: 0
                        color: Qt.alpha(Theme.windowBackground, 0)
                    }
                    GradientStop {
                        position: 1
                        color: Theme.windowBackground
                    }
                }
                opacity: 0.92
            }
        }

        // Caption.
        Item {
            y: 34 + 158
            x: 14
            width: card.width - 28
            height: 53
            Column {
                visible: card.isFirst
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: "Add your first imlet"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    text: "Drop a folder, file or link"
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
            Column {
                visible: !card.isFirst
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7
                Rectangle {
                    width: 96
                    height: 8
                    radius: 4
                    color: Qt.alpha(card.ink, 0.1 * card.strength)
                }
                Rectangle {
                    width: 62
                    height: 7
                    radius: 3.5
                    color: Qt.alpha(card.ink, 0.06 * card.strength)
                }
            }
        }

        WindowOutline {
            objectName: "ghostBorder"
            anchors.fill: parent
            closed: true
            roundsBottom: true
            radius: 14
            lineWidth: 1.2
            roundCaps: true
            dash: [5, 6]
            lineColor: card.isLit ? Qt.alpha(Theme.accent, 0.7) : Qt.alpha(card.ink, 0.2 * card.strength)
            Behavior on lineColor {
                enabled: !Theme.reduceMotion
                ColorAnimation {
                    duration: 150
                    easing.type: Easing.OutQuad
                }
            }
        }

        HoverHandler {
            enabled: card.isFirst
            onHoveredChanged: empty.hovering = hovered
        }
        TapHandler {
            enabled: card.isFirst
            onTapped: emptyState.addFirst()
        }
    }

    component WideButton: AbstractButton {
        id: wide
        property string symbol
        Layout.fillWidth: true
        implicitHeight: 56
        font.pixelSize: 13
        font.weight: Font.Medium
        background: Rectangle {
            radius: 12
            color: Theme.quaternaryFill
            opacity: wide.down ? 1.0 : wide.hovered ? 0.8 : 0.55
        }
        contentItem: Item {
            ButtonLabel {
                anchors.centerIn: parent
                text: wide.text
                symbol: wide.symbol
                font: wide.font
                color: Theme.text
            }
        }
    }
}
