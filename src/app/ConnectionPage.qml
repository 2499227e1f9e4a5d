pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One person's page on My Network: who they are and how the connection
// stands, what each side shares, the details and the code to verify their
// key, and removing them. Every text and rule is the model's; a peer's text
// is always drawn as typed.
Pane {
    id: page

    required property RegistryStore store
    required property SharingCenter center
    required property string connectionID

    signal back()

    readonly property ConnectionPageModel model: pageModel

    padding: 0
    background: Rectangle { color: Theme.windowBackground }

    ConnectionPageModel {
        id: pageModel
        store: page.store
        center: page.center
        connectionID: page.connectionID
        onRemoved: page.back()
    }

    component Card: Rectangle {
        id: card
        property string title
        default property alias content: cardColumn.data

        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 36
        radius: 14
        color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b, 0.38 * Theme.quaternaryFill.a)

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: 18
            spacing: 4

            Text {
                objectName: "cardTitle"
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.bottomMargin: 4
            }
        }
    }

    component EmptyLine: Text {
        text: pageModel.emptyText
        font.pixelSize: 12
        color: Theme.secondaryText
        topPadding: 6
        bottomPadding: 6
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.quaternaryFill
        opacity: 0.6
    }

    component DetailLine: RowLayout {
        id: line
        property string label
        property string value
        property string valueName

        Layout.fillWidth: true
        Layout.topMargin: 7
        Layout.bottomMargin: 7

        Text {
            text: line.label
            font.pixelSize: 12
            color: Theme.secondaryText
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: line.valueName
            text: line.value
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.text
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        // 24 above the column and 36 below it.
        contentHeight: column.implicitHeight + 60
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: column
            objectName: "connectionColumn"
            x: 36
            y: 24
            width: Math.min(680, scroller.availableWidth - 72)
            spacing: 22

            AbstractButton {
                id: backButton
                objectName: "backButton"
                padding: 0
                onClicked: page.back()
                contentItem: ButtonLabel {
                    text: "My Network"
                    symbol: "chevron.left"
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.secondaryText
                }
                background: Item {}
            }

            RowLayout {
                spacing: 14
                Layout.fillWidth: true

                Avatar {
                    objectName: "personAvatar"
                    name: pageModel.name
                    size: 54
                }
                ColumnLayout {
                    spacing: 5
                    Layout.fillWidth: true

                    Text {
                        objectName: "personName"
                        text: pageModel.name
                        textFormat: Text.PlainText
                        font.pixelSize: 26
                        font.weight: Font.DemiBold
                        color: Theme.text
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        spacing: 6

                        RowLayout {
                            id: status
                            spacing: 6

                            HoverHandler { id: statusHover }
                            ToolTip.visible: statusHover.hovered && pageModel.statusHelp.length > 0
                            ToolTip.text: pageModel.statusHelp

                            Rectangle {
                                objectName: "statusDot"
                                visible: pageModel.statusDot.length > 0
                                implicitWidth: 7
                                implicitHeight: 7
                                radius: 3.5
                                color: pageModel.statusDot === "live" ? Theme.live
                                     : pageModel.statusDot === "busy" ? Theme.busy
                                     : Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.5 * Theme.secondaryText.a)
                            }
                            Text {
                                objectName: "statusText"
                                text: pageModel.statusText
                                font.pixelSize: 11
                                color: pageModel.state === "removedByThem" ? Theme.secondaryText : Theme.text
                            }
                        }
                        Text {
                            text: "·"
                            font.pixelSize: 11
                            color: Theme.tertiaryText
                        }
                        Text {
                            objectName: "personComputer"
                            text: pageModel.mac
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.secondaryText
                        }
                    }
                }
            }

            Rectangle {
                objectName: "notice"
                visible: pageModel.noticeKind.length > 0
                Layout.fillWidth: true
                implicitHeight: noticeRow.implicitHeight + 28
                radius: Theme.radiusLg
                color: Qt.rgba(Theme.busy.r, Theme.busy.g, Theme.busy.b, 0.1)

                RowLayout {
                    id: noticeRow
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 10

                    Text {
                        text: pageModel.noticeSymbol.length > 0 ? Symbols.glyph(pageModel.noticeSymbol) : ""
                        font.family: Symbols.fontFamily
                        font.pixelSize: 18
                        color: Theme.busy
                        Layout.alignment: Qt.AlignTop
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true

                        Text {
                            objectName: "noticeTitle"
                            text: pageModel.noticeTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.text
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        Text {
                            text: pageModel.noticeText
                            font.pixelSize: 12
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    Item { Layout.minimumWidth: 12 }
                    SecondaryButtonStyle {
                        objectName: "tryNowButton"
                        visible: pageModel.noticeKind === "waiting"
                        text: "Try Now"
                        onClicked: pageModel.tryNow()
                    }
                    SecondaryButtonStyle {
                        objectName: "noticeResendButton"
                        visible: pageModel.noticeKind === "removed"
                        text: pageModel.resendTitle
                        onClicked: pageModel.resendInvite()
                    }
                }
            }

            Card {
                objectName: "sharedCard"
                title: pageModel.sharedTitle

                Repeater {
                    model: pageModel.sharedRows

                    ColumnLayout {
                        id: sharedRow
                        required property var modelData
                        objectName: "sharedRow"
                        spacing: 0
                        Layout.fillWidth: true

                        RowLayout {
                            spacing: 10
                            Layout.fillWidth: true
                            Layout.topMargin: 7
                            Layout.bottomMargin: 7

                            ProjectIcon {
                                size: 26
                                cornerRadius: 7
                                iconPath: sharedRow.modelData.iconPath
                                initial: sharedRow.modelData.initial
                                hue: sharedRow.modelData.hue
                            }
                            Text {
                                objectName: "sharedName"
                                text: sharedRow.modelData.name
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: Theme.text
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            ComboBox {
                                objectName: "permissionPicker"
                                Accessible.name: "Permission"
                                model: pageModel.permissionTitles
                                currentIndex: sharedRow.modelData.permissionIndex
                                font.pixelSize: 11
                                implicitContentWidthPolicy: ComboBox.WidestText
                                onActivated: index => pageModel.setPermission(sharedRow.modelData.imletID, index)
                            }
                            BorderlessSymbolButton {
                                objectName: "stopButton"
                                symbol: "xmark"
                                help: sharedRow.modelData.stopHelp
                                Accessible.name: sharedRow.modelData.stopHelp
                                onClicked: pageModel.stopSharing(sharedRow.modelData.imletID)
                            }
                        }
                        Divider {}
                    }
                }
                EmptyLine {
                    objectName: "sharedEmpty"
                    visible: pageModel.sharedRows.length === 0
                }
                AbstractButton {
                    id: shareButton
                    objectName: "shareMenuButton"
                    enabled: pageModel.shareMenuEnabled
                    opacity: enabled ? 1 : 0.4
                    padding: 0
                    Layout.topMargin: 6
                    contentItem: ButtonLabel {
                        text: "Share an Imlet"
                        symbol: "plus"
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.accent
                    }
                    background: Item {}
                    onClicked: shareMenu.openBelow()
                }
            }

            Card {
                objectName: "receivedCard"
                title: pageModel.receivedTitle

                Repeater {
                    model: pageModel.receivedRows

                    ColumnLayout {
                        id: receivedRow
                        required property var modelData
                        objectName: "receivedRow"
                        spacing: 0
                        Layout.fillWidth: true

                        RowLayout {
                            spacing: 10
                            Layout.fillWidth: true
                            Layout.topMargin: 7
                            Layout.bottomMargin: 7

                            SharedImletIcon {
                                info: receivedRow.modelData.info
                                size: 26
                            }
                            ColumnLayout {
                                spacing: 1
                                Layout.fillWidth: true

                                Text {
                                    objectName: "receivedName"
                                    text: receivedRow.modelData.name
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                    color: Theme.text
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Text {
                                    objectName: "receivedDetail"
                                    text: receivedRow.modelData.detail
                                    textFormat: Text.PlainText
                                    font.pixelSize: 11
                                    color: Theme.secondaryText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    Layout.fillWidth: true
                                }
                            }
                            SecondaryButtonStyle {
                                objectName: "receivedButton"
                                text: receivedRow.modelData.buttonTitle
                                onClicked: receivedRow.modelData.action === "open"
                                           ? pageModel.openReceived(receivedRow.modelData.key)
                                           : pageModel.removeReceived(receivedRow.modelData.key)
                            }
                        }
                        Divider {}
                    }
                }
                EmptyLine {
                    objectName: "receivedEmpty"
                    visible: pageModel.receivedRows.length === 0
                }
            }

            Card {
                objectName: "detailsCard"
                title: "Details"

                DetailLine {
                    label: "Added"
                    value: pageModel.addedText
                    valueName: "addedValue"
                }
                Divider {}
                DetailLine {
                    label: "Last seen"
                    value: pageModel.lastSeenText
                    valueName: "lastSeenValue"
                }
                Divider {}
                AbstractButton {
                    id: disclosure
                    objectName: "verifyDisclosure"
                    padding: 0
                    Layout.fillWidth: true
                    Layout.topMargin: 7
                    Layout.bottomMargin: 7
                    onClicked: pageModel.showingCode = !pageModel.showingCode
                    contentItem: RowLayout {
                        spacing: 6
                        Text {
                            text: Symbols.glyph(pageModel.showingCode ? "chevron.down" : "chevron.right")
                            font.family: Symbols.fontFamily
                            font.pixelSize: 14
                            color: Theme.secondaryText
                        }
                        Text {
                            objectName: "verifyTitle"
                            text: pageModel.verifyTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.text
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    background: Item {}
                }
                ColumnLayout {
                    objectName: "verifyPanel"
                    visible: pageModel.showingCode
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    Layout.bottomMargin: 7

                    TextEdit {
                        objectName: "verifyCode"
                        visible: text.length > 0
                        text: pageModel.verifyCode
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        font.family: Theme.mono.family
                        font.pixelSize: 13
                        color: Theme.text
                        selectionColor: Theme.accent
                    }
                    Text {
                        objectName: "verifyHelp"
                        text: pageModel.verifyHelp
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            SecondaryButtonStyle {
                id: removeButton
                objectName: "removeButton"
                text: "Remove from My Network"
                symbol: "person.badge.minus"
                contentItem: ButtonLabel {
                    text: removeButton.text
                    symbol: removeButton.symbol
                    font: removeButton.font
                    color: Theme.failure
                }
                onClicked: pageModel.confirmingRemove = true
            }
        }
    }

    // Filled each time it opens, so it lists exactly what can be shared now.
    Menu {
        id: shareMenu
        objectName: "shareMenu"

        function openBelow() {
            while (shareMenu.count > 0)
                shareMenu.takeItem(0).destroy()
            const items = pageModel.shareMenuItems
            if (items.length === 0) {
                shareMenu.addItem(shareItem.createObject(null, {
                    imletID: "",
                    text: pageModel.shareMenuEmptyText,
                    enabled: false
                }) as MenuItem)
            }
            for (const entry of items) {
                const made = shareItem.createObject(null, { imletID: entry.imletID, text: entry.title }) as MenuItem
                const id = entry.imletID
                made.triggered.connect(() => pageModel.share(id))
                shareMenu.addItem(made)
            }
            shareMenu.popup(shareButton, 0, shareButton.height)
        }
    }
    Component {
        id: shareItem
        MenuItem {
            property string imletID
            objectName: "shareMenuItem"
            contentItem: Text {
                text: parent ? (parent as MenuItem).text : ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.text
                opacity: enabled ? 1 : 0.5
                leftPadding: 8
                rightPadding: 8
            }
        }
    }

    Dialog {
        id: removeDialog
        objectName: "removeDialog"
        anchors.centerIn: parent
        modal: true
        width: 360
        visible: pageModel.confirmingRemove
        onClosed: pageModel.confirmingRemove = false
        padding: 20

        contentItem: ColumnLayout {
            spacing: 10

            Text {
                objectName: "removeTitle"
                text: pageModel.removeTitle
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Text {
                text: pageModel.removeMessage
                font.pixelSize: 12
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Layout.topMargin: 6
                Item { Layout.fillWidth: true }
                SecondaryButtonStyle {
                    objectName: "removeCancel"
                    text: "Cancel"
                    onClicked: removeDialog.close()
                }
                SecondaryButtonStyle {
                    objectName: "removeConfirm"
                    text: "Remove"
                    contentItem: ButtonLabel {
                        text: "Remove"
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.failure
                    }
                    onClicked: pageModel.remove()
                }
            }
        }
        background: Rectangle {
            radius: Theme.radiusLg
            color: Theme.windowBackground
            border.color: Theme.quaternaryFill
        }
    }
}
