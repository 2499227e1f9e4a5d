pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The "Open on iPhone" popover's content: the share's link as a code and as
// text, the phones at the door, who is connected, and the end of the share.
// Every rule is the model's; the view lays out what it publishes.
Item {
    id: popover
    objectName: "phoneSharePopover"

    required property RegistryStore store
    required property string projectID

    readonly property PhoneSharePopoverModel model: own

    implicitWidth: 400
    implicitHeight: column.implicitHeight + 36

    PhoneSharePopoverModel {
        id: own
        store: popover.store
        projectID: popover.projectID
    }

    Component.onCompleted: own.appear()
    Component.onDestruction: own.disappear()

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: 400 - 36
        spacing: 14

        Text {
            text: "Open on iPhone"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
        }

        // The open Wi-Fi question, or the pause after it.
        ColumnLayout {
            objectName: "phoneOpenWiFi"
            visible: own.body === "openWiFi"
            spacing: 10
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                Text {
                    text: Symbols.glyph("wifi.exclamationmark")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 15
                    color: Theme.busy
                }
                Text {
                    objectName: "phoneWiFiTitle"
                    text: own.wifiTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
            }
            Text {
                text: own.wifiText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                SecondaryButtonStyle {
                    objectName: "phoneContinueAnyway"
                    text: "Continue Anyway"
                    onClicked: own.continueAnyway()
                }
                PrimaryButtonStyle {
                    objectName: "phoneWaitForSecured"
                    visible: own.offersWaitForSecured
                    text: "Wait for Secured Wi\u2011Fi"
                    onClicked: own.waitForSecured()
                }
            }
        }

        RowLayout {
            objectName: "phoneProblem"
            visible: own.body === "problem"
            spacing: 6
            Layout.fillWidth: true
            Text {
                text: Symbols.glyph("wifi.exclamationmark")
                font.family: Symbols.fontFamily
                font.pixelSize: 14
                color: Theme.busy
            }
            Text {
                text: own.problemText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.busy
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        BusyIndicator {
            objectName: "phoneStarting"
            visible: own.body === "progress"
            running: visible
            // The style's padding would leave a ring too small to see, and
            // its colour would not follow the theme.
            padding: 0
            palette.text: Theme.secondaryText
            implicitWidth: 20
            implicitHeight: 20
        }

        ColumnLayout {
            objectName: "phoneRunning"
            visible: own.body === "running"
            spacing: 14
            Layout.fillWidth: true

            RowLayout {
                spacing: 16
                Layout.alignment: Qt.AlignTop

                Rectangle {
                    visible: own.qrSource.length > 0
                    color: "white"
                    radius: 10
                    implicitWidth: 166
                    implicitHeight: 166
                    Layout.alignment: Qt.AlignTop
                    Image {
                        objectName: "phoneQRCode"
                        x: 8
                        y: 8
                        width: 150
                        height: 150
                        source: own.qrSource
                        smooth: false
                        mipmap: false
                        Accessible.name: own.qrLabel
                    }
                }

                ColumnLayout {
                    spacing: 8
                    Layout.preferredWidth: 190
                    Layout.maximumWidth: 190
                    Layout.alignment: Qt.AlignTop
                    Text {
                        text: "Scan with your iPhone camera."
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.text
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Text {
                        text: "Your phone must be on the same Wi\u2011Fi as this computer."
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        visible: own.connected
                        spacing: 4
                        Layout.topMargin: 4
                        Layout.fillWidth: true
                        Text {
                            text: Symbols.glyph("checkmark.circle.fill")
                            font.family: Symbols.fontFamily
                            font.pixelSize: 13
                            color: Theme.success
                        }
                        Text {
                            objectName: "phoneConnected"
                            text: own.connectedText
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.text
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    ColumnLayout {
                        visible: !own.connected
                        spacing: 4
                        Layout.topMargin: 4
                        Layout.fillWidth: true
                        RowLayout {
                            spacing: 6
                            BusyIndicator {
                                running: parent.visible
                                implicitWidth: 14
                                implicitHeight: 14
                            }
                            Text {
                                text: "Waiting for your phone…"
                                font.pixelSize: 12
                                color: Theme.text
                            }
                        }
                        Text {
                            objectName: "phoneHint"
                            visible: own.showsHint
                            text: "Not connecting? Guest, hotel and office Wi\u2011Fi often stop devices reaching each other, and a VPN can too."
                            font.pixelSize: 11
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            Repeater {
                model: own.cards
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    objectName: "phoneWaiting-" + card.modelData.id
                    color: Qt.alpha(Theme.accent, 0.07)
                    border.color: Qt.alpha(Theme.accent, 0.18)
                    border.width: 1
                    radius: 10
                    implicitHeight: cardColumn.implicitHeight + 24
                    Layout.fillWidth: true

                    ColumnLayout {
                        id: cardColumn
                        x: 12
                        y: 12
                        width: card.width - 24
                        spacing: 8
                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true
                            Text {
                                text: Symbols.glyph(card.modelData.symbol)
                                font.family: Symbols.fontFamily
                                font.pixelSize: 15
                                color: Theme.accent
                                horizontalAlignment: Text.AlignHCenter
                                Layout.preferredWidth: 18
                            }
                            Row {
                                Layout.fillWidth: true
                                clip: true
                                Text {
                                    objectName: "phoneWaitingPhrase"
                                    text: card.modelData.phrase
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: Theme.text
                                }
                                Text {
                                    text: card.modelData.rest
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: Theme.text
                                }
                            }
                        }
                        RowLayout {
                            spacing: 8
                            Layout.fillWidth: true
                            AbstractButton {
                                objectName: "phoneDetailsButton"
                                implicitWidth: detailsRow.implicitWidth
                                implicitHeight: detailsRow.implicitHeight
                                onClicked: own.toggleDetails(card.modelData.id)
                                Row {
                                    id: detailsRow
                                    spacing: 4
                                    Text {
                                        text: Symbols.glyph("chevron.right")
                                        font.family: Symbols.fontFamily
                                        font.pixelSize: 11
                                        color: Theme.secondaryText
                                        rotation: card.modelData.expanded ? 90 : 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        Behavior on rotation {
                                            NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
                                        }
                                    }
                                    Text {
                                        text: "Details"
                                        font.pixelSize: 11
                                        color: Theme.secondaryText
                                    }
                                }
                            }
                            Item { Layout.fillWidth: true }
                            SecondaryButtonStyle {
                                objectName: "phoneDeny"
                                text: "Deny"
                                onClicked: own.deny(card.modelData.id)
                            }
                            PrimaryButtonStyle {
                                objectName: "phoneAllow"
                                text: "Allow"
                                onClicked: own.allow(card.modelData.id)
                            }
                        }
                        TextEdit {
                            objectName: "phoneWaitingDetails"
                            visible: card.modelData.expanded
                            text: card.modelData.details
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            font.pixelSize: 11
                            color: Theme.secondaryText
                            wrapMode: TextEdit.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            TextEdit {
                objectName: "phoneAddress"
                text: own.addressText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                font.family: Theme.mono.family
                font.pixelSize: 12
                color: Theme.secondaryText
                Layout.fillWidth: true
            }

            SecondaryButtonStyle {
                objectName: "phoneCopyLink"
                text: "Copy Link"
                symbol: "doc.on.doc"
                onClicked: own.copyLink()
            }

            RowLayout {
                visible: own.portsWarning.length > 0
                spacing: 6
                Layout.fillWidth: true
                Text {
                    text: Symbols.glyph("exclamationmark.triangle")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 12
                    color: Theme.busy
                    Layout.alignment: Qt.AlignTop
                }
                Text {
                    objectName: "phonePortsWarning"
                    text: own.portsWarning
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.busy
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        Rectangle {
            color: Theme.quaternaryFill
            implicitHeight: 1
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Text {
                objectName: "phoneFooter"
                text: own.footerText
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "phoneStopSharing"
                text: "Stop Sharing"
                onClicked: own.stopSharing()
            }
        }
    }
}
