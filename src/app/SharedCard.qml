import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One shared imlet in the previews layout: a stage on the gradient of its
// hue with its icon and state badge, and a caption row with who shares it
// and its action.
Item {
    id: card

    // A row of SharedSectionModel; empty until one is given.
    property var row: ({
        key: "", info: {}, name: "", summary: "", owner: "", from: "", label: "",
        isLive: false, action: "", hasAction: false, hue: 0, help: ""
    })
    signal open()
    signal menuRequested(point at)

    readonly property bool hovering: hover.hovered
    readonly property var colors: Theme.gradientColors(card.row.hue)

    implicitWidth: 280
    implicitHeight: 158 + caption.implicitHeight

    HoverHandler {
        id: hover
    }

    // A plain shadow, lower and wider while the pointer is over the card.
    Rectangle {
        x: card.hovering ? -4 : -1
        y: card.hovering ? 8 : 3
        width: card.width - 2 * x
        height: card.height
        radius: 16
        color: "black"
        opacity: card.hovering ? 0.12 : 0.06
        Behavior on opacity {
            NumberAnimation { duration: Theme.reduceMotion ? 0 : 160; easing.type: Easing.OutCubic }
        }
        Behavior on y {
            NumberAnimation { duration: Theme.reduceMotion ? 0 : 160; easing.type: Easing.OutCubic }
        }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 14
        color: Theme.windowBackground
        clip: true
        border.width: 0.5
        border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.09)

        // The stage: the hue's gradient, the icon and the state badge,
        // its whole rectangle a button that opens the item.
        Item {
            id: stage
            x: 0.5
            y: 0.5
            width: parent.width - 1
            height: 158
            clip: true

            Rectangle {
                anchors.fill: parent
                anchors.bottomMargin: -20
                radius: 14
                opacity: 0.35
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.colors[0] }
                    GradientStop { position: 1; color: card.colors[1] }
                }
            }
            // A plain shadow, a little lower: blur needs effects this Qt lacks.
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 5
                width: 72
                height: 72
                radius: 72 * 0.24
                color: "black"
                opacity: 0.18 * (card.row.hasAction ? 1 : 0.6)
            }
            SharedImletIcon {
                objectName: "sharedCardIcon"
                anchors.centerIn: parent
                info: card.row.info
                size: 72
                opacity: card.row.hasAction ? 1 : 0.6
            }
            Rectangle {
                objectName: "sharedCardBadge"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 10
                height: 20
                width: badgeRow.implicitWidth + 16
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.45)

                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 5
                    StatusDot {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: card.row.isLive
                        runState: 2
                    }
                    Text {
                        objectName: "sharedCardLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.row.label
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
            }
            AbstractButton {
                objectName: "sharedCardStage"
                anchors.fill: parent
                focusPolicy: Qt.NoFocus
                Accessible.name: card.row.help
                ToolTip.text: card.row.help
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: card.open()
            }
        }

        RowLayout {
            id: caption
            anchors.top: stage.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            AbstractButton {
                objectName: "sharedCardCaption"
                Layout.fillWidth: true
                focusPolicy: Qt.NoFocus
                onClicked: card.open()
                contentItem: RowLayout {
                    spacing: 10
                    SharedImletIcon {
                        info: card.row.info
                        size: 30
                        Layout.leftMargin: 12
                        Layout.topMargin: 11
                        Layout.bottomMargin: 11
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Text {
                            objectName: "sharedCardName"
                            text: card.row.name
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.text
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                        Text {
                            objectName: "sharedCardOwner"
                            text: card.row.from
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                    }
                }
            }
            SharedAction {
                objectName: "sharedAction"
                title: card.row.action
                Layout.leftMargin: 10
                Layout.rightMargin: 12
                onClicked: card.open()
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => card.menuRequested(eventPoint.position)
    }
}
