import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The project page's picture of an imlet that runs a start script, drawn as
// a small browser window: its header shows where the imlet runs and offers
// a new picture; below it the page as last pictured, faded while the imlet
// is stopped, or a line that says when a picture comes. Nothing at all
// while page previews are switched off.
Item {
    id: preview

    required property RegistryStore store
    property var project
    property bool isRunning: false
    // The running imlet's address; empty for none.
    property url address

    implicitWidth: previewState.shown ? 340 : 0
    implicitHeight: previewState.shown ? 28 + 196 : 0

    Accessible.role: Accessible.Graphic
    Accessible.name: previewState.accessibleName

    ImletPreviewState {
        id: previewState
        objectName: "imletPreviewState"
        store: preview.store
        project: preview.project
        isRunning: preview.isRunning
        address: preview.address
        devicePixelRatio: Screen.devicePixelRatio
    }

    Item {
        objectName: "imletPreviewFrame"
        anchors.fill: parent
        visible: previewState.shown

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.quaternaryFill
            opacity: 0.38
        }

        Item {
            objectName: "imletPreviewHeader"
            width: parent.width
            height: 28
            clip: true

            // Taller by the radius, so only its top corners show round.
            Rectangle {
                width: parent.width
                height: parent.height + 12
                radius: 12
                color: Theme.quaternaryFill
                opacity: 0.5
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6

                Repeater {
                    model: 3
                    Rectangle {
                        implicitWidth: 7
                        implicitHeight: 7
                        radius: 3.5
                        color: Theme.text
                        opacity: 0.18
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                Item {
                    objectName: "imletAddressPill"
                    visible: previewState.showsAddress
                    implicitWidth: pillRow.implicitWidth + 20
                    implicitHeight: 18
                    Layout.maximumWidth: 220

                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Theme.quaternaryFill
                        opacity: 0.6
                    }
                    Row {
                        id: pillRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5

                        StatusDot {
                            anchors.verticalCenter: parent.verticalCenter
                            runState: previewState.runState
                            size: 5
                        }
                        Text {
                            objectName: "imletAddressText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, 220 - 20 - 10)
                            text: previewState.addressText
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            font.weight: Font.Medium
                            color: Theme.text
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                    }
                }
                Text {
                    objectName: "imletNotRunning"
                    visible: previewState.showsNotRunning
                    text: "Not running"
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: Theme.secondaryText
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                AbstractButton {
                    id: refreshButton
                    objectName: "imletRefreshButton"
                    implicitWidth: 16
                    implicitHeight: 16
                    padding: 0
                    enabled: previewState.refreshEnabled
                    hoverEnabled: true

                    Accessible.name: "Refresh preview"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: previewState.refreshHelp

                    contentItem: Text {
                        text: Symbols.glyph("arrow.clockwise")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 9
                        font.weight: Font.DemiBold
                        color: Theme.secondaryText
                        opacity: !refreshButton.enabled ? 0.45 : refreshButton.down ? 0.6 : 1
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Item {}

                    onClicked: previewState.refresh()
                }
            }
        }

        Item {
            objectName: "imletPictureArea"
            y: 28
            width: parent.width
            height: 196

            Image {
                objectName: "imletPicture"
                anchors.fill: parent
                visible: previewState.hasPicture
                source: previewState.pictureSource
                opacity: previewState.pictureOpacity
                cache: false
                smooth: true
            }

            Column {
                objectName: "imletPlaceholder"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: !previewState.hasPicture
                spacing: 6

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Symbols.glyph("photo")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 20
                    font.weight: Font.Light
                    color: Theme.tertiaryText
                }
                Text {
                    objectName: "imletPlaceholderText"
                    width: parent.width
                    text: previewState.placeholderText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 0.5
            border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.09)
        }
    }
}
