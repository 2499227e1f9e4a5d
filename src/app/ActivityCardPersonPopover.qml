pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// A viewer up close: who they are, their access to the imlet with a menu
// to change it, when they last opened it, and for a person the way to
// their page in My Network and to stop sharing, which asks first. A phone
// has neither access nor actions.
ActivityCardPopup {
    id: popover
    objectName: "personPopover"

    required property ActivityCardModel model
    property string imletName: "this imlet"

    readonly property var viewer: model?.personRow ?? ({})
    readonly property bool isPerson: !(viewer.isPhone ?? true)
    readonly property bool hasAccess: (viewer.permission ?? "").length > 0

    width: 310

    onClosed: popover.model.person = ""
    onViewerChanged: {
        if (popover.opened && popover.viewer.id === undefined)
            popover.close()
    }

    ColumnLayout {
        width: popover.availableWidth
        spacing: 12

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Avatar {
                visible: popover.isPerson
                name: popover.viewer.name ?? ""
                size: 34
            }
            ActivityCardBadge {
                visible: !popover.isPerson
                isPhone: true
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "personName"
                    text: popover.viewer.name ?? ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.text
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "personSubtitle"
                    visible: text.length > 0
                    text: popover.viewer.subtitle ?? ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    Layout.fillWidth: true
                }
            }
        }

        Rectangle {
            implicitHeight: 1
            color: Theme.tertiaryText
            opacity: 0.5
            Layout.fillWidth: true
        }

        RowLayout {
            objectName: "personAccess"
            visible: popover.isPerson
            spacing: 8
            Layout.fillWidth: true
            Text {
                text: "Access"
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "personAccessNone"
                visible: !popover.hasAccess
                text: "None"
                font.pixelSize: 12
                color: Theme.text
            }
            AbstractButton {
                id: accessButton
                objectName: "personAccessButton"
                visible: popover.hasAccess
                text: popover.viewer.permission === "openAndStart" ? "Can open and start" : "Can open"
                font.pixelSize: 12
                leftPadding: 8
                rightPadding: 6
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: 24
                contentItem: Row {
                    spacing: 4
                    Text {
                        text: accessButton.text
                        font: accessButton.font
                        color: Theme.text
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: Symbols.glyph("chevron.down")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 14
                        color: Theme.secondaryText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: Theme.quaternaryFill
                    opacity: accessButton.down ? 0.9 : 0.55
                }
                onClicked: accessMenu.popup(accessButton, 0, accessButton.height)

                Menu {
                    id: accessMenu
                    objectName: "personAccessMenu"
                    MenuItem {
                        objectName: "accessOpen"
                        text: "Can open"
                        onTriggered: popover.model.setAccess(popover.viewer.id, "open")
                    }
                    MenuItem {
                        objectName: "accessOpenAndStart"
                        text: "Can open and start"
                        onTriggered: popover.model.setAccess(popover.viewer.id, "openAndStart")
                    }
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Text {
                text: "Last opened"
                font.pixelSize: 12
                color: Theme.secondaryText
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "personLastOpened"
                text: popover.viewer.lastOpened ?? ""
                font.pixelSize: 12
                color: Theme.text
            }
        }

        RowLayout {
            objectName: "personActions"
            visible: popover.isPerson && !(popover.model?.confirmingStop ?? false)
            spacing: 8
            Layout.fillWidth: true
            ActivityCardButton {
                objectName: "showInNetwork"
                text: "Show in My Network"
                onClicked: {
                    const id = popover.viewer.id
                    popover.close()
                    popover.model.showPerson(id)
                }
            }
            Item { Layout.fillWidth: true }
            ActivityCardButton {
                objectName: "shareAgain"
                visible: !popover.hasAccess
                text: "Share Again"
                onClicked: popover.model.setAccess(popover.viewer.id, "open")
            }
            ActivityCardButton {
                objectName: "stopSharingAsk"
                visible: popover.hasAccess
                text: "Stop Sharing…"
                onClicked: popover.model.confirmingStop = true
            }
        }

        ColumnLayout {
            objectName: "personConfirm"
            visible: popover.isPerson && (popover.model?.confirmingStop ?? false)
            spacing: 8
            Layout.fillWidth: true
            Text {
                objectName: "stopQuestion"
                text: "Stop sharing " + (popover.imletName.length > 0 ? popover.imletName : "this imlet") + " with " + (popover.viewer.name ?? "") + "?"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.text
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                ActivityCardButton {
                    objectName: "stopCancel"
                    text: "Cancel"
                    onClicked: popover.model.confirmingStop = false
                }
                ActivityCardButton {
                    objectName: "stopConfirm"
                    destructive: true
                    text: "Stop Sharing"
                    onClicked: {
                        popover.model.setAccess(popover.viewer.id, "")
                        popover.close()
                    }
                }
            }
        }
    }
}
