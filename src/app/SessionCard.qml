import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The current session on a card: when it was, what it was about, its
// details, how far the project has come since its commit, and the buttons
// that continue it. Its context menu is the session's menu.
Rectangle {
    id: card
    objectName: "sessionCard"

    required property SessionsTabModel tabModel
    readonly property var session: card.tabModel?.current ?? ({})

    implicitHeight: content.implicitHeight + 2 * 16
    Layout.fillWidth: true
    radius: Theme.radiusLg
    color: Theme.dark ? Qt.rgba(0.12, 0.12, 0.13, 0.6) : Qt.rgba(1, 1, 1, 0.6)
    border.width: 1
    border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.12)

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: cardMenu.show(card.tabModel.rowMenu(card.session.id ?? "", true))
    }
    SessionRowMenu {
        id: cardMenu
        objectName: "sessionCardMenu"
        tabModel: card.tabModel
        sessionID: card.session.id ?? ""
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: "Current Version"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.secondaryText
                Layout.alignment: Qt.AlignBaseline
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "sessionCardDate"
                text: card.session.dateText ?? ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Theme.secondaryText
                Layout.alignment: Qt.AlignBaseline
            }
        }
        TextEdit {
            objectName: "sessionCardTitle"
            text: card.session.title ?? ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
            selectionColor: Theme.accent
            selectedTextColor: "white"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 5
        }
        SessionRowDetails {
            objectName: "sessionCardDetails"
            tabModel: card.tabModel
            session: card.session
            compact: false
            Layout.fillWidth: true
        }
        RowLayout {
            objectName: "sessionCardBadge"
            visible: (card.tabModel?.distanceText ?? "").length > 0
            spacing: 5
            Layout.topMargin: 6

            Text {
                text: Symbols.glyph("arrow.triangle.branch")
                font.family: Symbols.fontFamily
                font.pixelSize: 13
                color: Theme.secondaryText
            }
            Text {
                objectName: "sessionCardBadgeText"
                text: card.tabModel?.distanceText ?? ""
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryText
            }
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 14

            // The resume split button.
            Rectangle {
                objectName: "sessionResumeButton"
                implicitWidth: resumeRow.implicitWidth
                implicitHeight: 32
                radius: 8
                color: Theme.accent
                opacity: card.session.canReopen === true ? 1 : 0.5

                RowLayout {
                    id: resumeRow
                    anchors.fill: parent
                    spacing: 0

                    AbstractButton {
                        id: resumeMain
                        objectName: "sessionResumeMain"
                        enabled: card.session.canReopen === true
                        hoverEnabled: true
                        text: card.session.resumeTitle ?? ""
                        leftPadding: 14
                        rightPadding: 14
                        Layout.fillHeight: true
                        ToolTip.visible: resumeHover.hovered
                        ToolTip.delay: 600
                        ToolTip.text: card.session.resumeTip ?? ""
                        onClicked: card.tabModel.resume(card.session.id ?? "")
                        contentItem: Text {
                            text: resumeMain.text
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: "white"
                            opacity: resumeMain.down ? 0.7 : 1
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Item {}

                        // The tip also explains a disabled button.
                        HoverHandler {
                            id: resumeHover
                        }
                    }
                    Rectangle {
                        implicitWidth: 1
                        color: Qt.rgba(1, 1, 1, 0.28)
                        Layout.fillHeight: true
                        Layout.topMargin: 7
                        Layout.bottomMargin: 7
                    }
                    AbstractButton {
                        id: moreWays
                        objectName: "sessionMoreWays"
                        hoverEnabled: true
                        implicitWidth: 30
                        Layout.fillHeight: true
                        Accessible.name: "More ways to continue"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: "More ways to continue"
                        onClicked: moreWaysMenu.showBelow(card.tabModel.moreWaysMenu(card.session.id ?? ""), moreWays)
                        contentItem: Text {
                            text: Symbols.glyph("chevron.down")
                            font.family: Symbols.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            color: "white"
                            opacity: moreWays.down ? 0.7 : 1
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Item {}
                    }
                }
                SessionRowMenu {
                    id: moreWaysMenu
                    objectName: "sessionMoreWaysMenu"
                    tabModel: card.tabModel
                    sessionID: card.session.id ?? ""
                }
            }
            SecondaryButtonStyle {
                objectName: "sessionCardShowChanges"
                visible: card.session.hasCommit === true
                text: "Show Changes"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "What this session changed, compared with the session before it"
                onClicked: card.tabModel.showChanges(card.session.id ?? "", false)
            }
        }
    }
}
