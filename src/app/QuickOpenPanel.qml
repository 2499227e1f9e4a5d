pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Quick open over the main window: a line to find an imlet or to type a
// command, up to eight results, and the keys that act on them. It fills the
// window while shown, with a light backdrop under the panel; the Quick Open
// command shows and hides it.
Item {
    id: overlay
    objectName: "quickOpenOverlay"

    required property RegistryStore store
    readonly property QuickOpenModel model: quickOpen

    visible: quickOpen.shown

    QuickOpenModel {
        id: quickOpen
        objectName: "quickOpenModel"
        store: overlay.store
        window: overlay.Window.window
    }

    // Typing goes to the line at once.
    onVisibleChanged: {
        if (visible)
            field.forceActiveFocus()
    }

    Connections {
        target: CommandBus
        function onQuickOpen() {
            quickOpen.toggle()
        }
    }

    // A click beside the panel closes it.
    Rectangle {
        objectName: "quickOpenBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.12)
        MouseArea {
            anchors.fill: parent
            onClicked: quickOpen.close()
        }
    }

    // A plain shadow, offset downwards: Qt 6.4 has no blur.
    Rectangle {
        anchors.fill: panel
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.14)
    }

    Rectangle {
        id: panel
        objectName: "quickOpenPanel"
        anchors.top: parent.top
        anchors.topMargin: 70
        anchors.horizontalCenter: parent.horizontalCenter
        width: 600
        height: column.implicitHeight
        radius: 14
        color: Theme.windowBackground
        border.width: 1
        border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.1)

        // Clicks on the panel stay on it and never reach the backdrop.
        MouseArea {
            anchors.fill: parent
        }

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 10

                Text {
                    text: Symbols.glyph("magnifyingglass")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 17
                    color: Theme.secondaryText
                    Layout.alignment: Qt.AlignVCenter
                }
                TextField {
                    id: field
                    objectName: "quickOpenField"
                    text: quickOpen.query
                    placeholderText: "Find an imlet, or type stop, restart, start or logs"
                    placeholderTextColor: Theme.tertiaryText
                    color: Theme.text
                    font.pixelSize: 18
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 0
                    bottomPadding: 0
                    background: null
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    onTextEdited: quickOpen.query = text
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.quaternaryFill
            }

            RowLayout {
                objectName: "quickOpenStopAll"
                visible: quickOpen.showsStopAll
                spacing: 6
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 18
                Layout.bottomMargin: 18

                Text {
                    text: Symbols.glyph("stop.fill")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 15
                    color: stopAllLabel.color
                    Layout.alignment: Qt.AlignVCenter
                }
                Text {
                    id: stopAllLabel
                    objectName: "quickOpenStopAllText"
                    text: quickOpen.stopAllText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: quickOpen.stopAllActive ? Theme.text : Theme.secondaryText
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
            }

            ColumnLayout {
                objectName: "quickOpenResults"
                visible: quickOpen.rows.length > 0
                spacing: 2
                Layout.fillWidth: true
                Layout.margins: 6

                Text {
                    objectName: "quickOpenHeading"
                    visible: quickOpen.showsHeading
                    text: "Running and recent"
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    Layout.topMargin: 2
                    Layout.bottomMargin: 2
                }

                Repeater {
                    model: quickOpen.rows

                    delegate: Rectangle {
                        id: row
                        objectName: "quickOpenRow"
                        required property var modelData
                        required property int index
                        readonly property bool highlighted: row.index === quickOpen.highlighted

                        Layout.fillWidth: true
                        Layout.preferredHeight: 44
                        radius: 8
                        color: row.highlighted ? Theme.accent : "transparent"

                        HoverHandler {
                            onHoveredChanged: {
                                if (hovered)
                                    quickOpen.highlighted = row.index
                            }
                        }
                        TapHandler {
                            gesturePolicy: TapHandler.ReleaseWithinBounds
                            onTapped: quickOpen.chooseRow(row.index)
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 10

                            ProjectIcon {
                                iconPath: row.modelData.iconPath
                                initial: row.modelData.initial
                                hue: row.modelData.hue
                                size: 28
                                cornerRadius: 7
                                Layout.alignment: Qt.AlignVCenter
                            }
                            ColumnLayout {
                                spacing: 1
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                Layout.alignment: Qt.AlignVCenter

                                Text {
                                    objectName: "quickOpenRowName"
                                    text: row.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                    color: row.highlighted ? "white" : Theme.text
                                    Layout.fillWidth: true
                                }
                                Text {
                                    objectName: "quickOpenRowSubtitle"
                                    text: row.modelData.subtitle
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                    font.pixelSize: 11
                                    color: row.highlighted ? Qt.rgba(1, 1, 1, 0.8) : Theme.secondaryText
                                    Layout.fillWidth: true
                                }
                            }
                            Rectangle {
                                objectName: "quickOpenBadge"
                                visible: row.modelData.running
                                radius: height / 2
                                color: Qt.rgba(Theme.live.r, Theme.live.g, Theme.live.b, row.highlighted ? 0.35 : 0.16)
                                Layout.preferredHeight: 18
                                Layout.preferredWidth: badgeText.implicitWidth + 14
                                Layout.leftMargin: 8
                                Layout.alignment: Qt.AlignVCenter

                                Text {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    text: row.modelData.badge
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    color: row.highlighted ? "white" : Theme.live
                                }
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "quickOpenEmpty"
                visible: quickOpen.emptyText.length > 0
                text: quickOpen.emptyText
                font.pixelSize: 13
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
                Layout.topMargin: 22
                Layout.bottomMargin: 22
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.quaternaryFill
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                spacing: 14

                Repeater {
                    model: [
                        { "key": "Enter", "label": quickOpen.returnLabel, "name": "quickOpenReturnHint" },
                        { "key": "Ctrl+Enter", "label": "Show", "name": "quickOpenShowHint" },
                        { "key": "Esc", "label": "Close", "name": "quickOpenCloseHint" }
                    ]

                    delegate: Row {
                        id: hint
                        required property var modelData
                        objectName: hint.modelData.name
                        spacing: 4
                        Layout.alignment: Qt.AlignVCenter

                        Text {
                            text: hint.modelData.key
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Theme.secondaryText
                        }
                        Text {
                            objectName: "hintLabel"
                            text: hint.modelData.label
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }
}
