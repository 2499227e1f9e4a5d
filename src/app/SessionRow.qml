import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// An earlier session on the timeline: its marker, title and details, and
// while it is selected or under the pointer its main action and its menu.
// A click selects it; its context menu is the session's menu.
Item {
    id: row
    objectName: "sessionRow"

    required property SessionsTabModel tabModel
    // The row's values as the model gives them.
    required property var modelData

    readonly property string sessionID: row.modelData?.id ?? ""
    readonly property bool selected: row.modelData?.selected === true
    readonly property bool highlighted: row.selected || hover.hovered

    implicitHeight: Math.max(44, content.implicitHeight + 12)
    Layout.fillWidth: true

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: row.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
    }

    HoverHandler {
        id: hover
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: row.tabModel.selectedID = row.sessionID
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: rowMenu.show(row.tabModel.rowMenu(row.sessionID, false))
    }
    SessionRowMenu {
        id: rowMenu
        objectName: "sessionRowMenu"
        tabModel: row.tabModel
        sessionID: row.sessionID
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 7
        anchors.rightMargin: 8
        spacing: 12

        // The timeline: a line through every row, open above the first and
        // below the last, and the session's mark on it.
        Item {
            implicitWidth: 20
            Layout.fillHeight: true

            Rectangle {
                objectName: "timelineAbove"
                visible: row.modelData?.isFirst !== true
                width: 1
                height: parent.height / 2
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.14)
            }
            Rectangle {
                objectName: "timelineBelow"
                visible: row.modelData?.isLast !== true
                width: 1
                height: parent.height / 2
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.14)
            }
            Rectangle {
                width: 20
                height: 20
                radius: 10
                anchors.centerIn: parent
                color: Theme.windowBackground

                Rectangle {
                    objectName: "webChatRing"
                    visible: row.modelData?.isWebChat === true
                    width: 9
                    height: 9
                    radius: 4.5
                    anchors.centerIn: parent
                    color: "transparent"
                    border.width: 1.5
                    border.color: Theme.secondaryText
                }
                Text {
                    visible: row.modelData?.isWebChat !== true
                    anchors.centerIn: parent
                    text: Symbols.glyph(row.modelData?.symbol ?? "terminal")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 13
                    color: Theme.secondaryText
                }
            }
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter

            Text {
                objectName: "sessionRowTitle"
                text: row.modelData?.title ?? ""
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            SessionRowDetails {
                tabModel: row.tabModel
                session: row.modelData
                compact: true
                Layout.fillWidth: true
            }
        }

        LinkButtonStyle {
            objectName: "sessionRowPrimary"
            visible: row.highlighted && (row.modelData?.primaryTitle ?? "").length > 0
            text: row.modelData?.primaryTitle ?? ""
            onClicked: {
                if (row.modelData?.isWebChat === true)
                    row.tabModel.resume(row.sessionID)
                else
                    row.tabModel.showChanges(row.sessionID, false)
            }
        }
        AbstractButton {
            id: moreButton
            objectName: "sessionRowMore"
            visible: row.highlighted
            hoverEnabled: true
            implicitWidth: 22
            implicitHeight: 22
            Accessible.name: "More actions"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "More actions"
            onClicked: rowMenu.showBelow(row.tabModel.rowMenu(row.sessionID, false), moreButton)
            contentItem: Text {
                text: Symbols.glyph("ellipsis")
                font.family: Symbols.fontFamily
                font.pixelSize: 16
                color: Theme.secondaryText
                opacity: moreButton.down ? 0.6 : 1
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Item {}
        }
    }
}
