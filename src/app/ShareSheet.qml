pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Who may open one imlet and who waits for an answer. Every rule lives in
// ShareSheetModel; this only lays the rows out and calls it. Names and
// computer names come from other computers, so they are drawn as plain text.
Item {
    id: sheet
    objectName: "shareSheet"

    required property RegistryStore store
    required property string projectID
    // The one pause of the process; tests hand in one of their own.
    property SharingPause pause: SharingPause
    signal done()

    implicitWidth: 480
    implicitHeight: sheetModel.center !== null ? content.implicitHeight + 2 * 22 : 0

    ShareSheetModel {
        id: sheetModel
        objectName: "shareSheetModel"
        store: sheet.store
        projectID: sheet.projectID
    }

    Component.onCompleted: sheetModel.snapshotOrder()

    Keys.onEscapePressed: sheet.done()
    Keys.onReturnPressed: {
        if (sheetModel.doneIsDefault)
            sheet.done()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    ColumnLayout {
        id: content
        x: 22
        y: 22
        width: sheet.width - 44
        spacing: 14
        // Without a sharing center there is nothing to decide.
        visible: sheetModel.center !== null

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            ProjectIcon {
                objectName: "shareIcon"
                size: 40
                cornerRadius: 10
                iconPath: sheetModel.iconPath
                initial: sheetModel.iconInitial
                hue: sheetModel.iconHue
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    Label {
                        objectName: "shareTitle"
                        text: sheetModel.title
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.text
                        elide: Text.ElideRight
                        Layout.maximumWidth: content.width - 110
                    }
                    Rectangle {
                        objectName: "shareBadge"
                        implicitWidth: badgeText.implicitWidth + 10
                        implicitHeight: badgeText.implicitHeight + 2
                        radius: 5
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.quaternaryFill
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: sheetModel.badgeText
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                            color: Theme.secondaryText
                        }
                    }
                }
                Label {
                    text: sheetModel.subtitle
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        SharingPausedNotice {
            objectName: "sharePause"
            pause: sheet.pause
            Layout.fillWidth: true
        }

        ShareSheetReach {
            shareModel: sheetModel
            Layout.fillWidth: true
        }

        ColumnLayout {
            objectName: "shareRequests"
            visible: sheetModel.requestRows.length > 0
            spacing: 0
            Layout.fillWidth: true

            Repeater {
                model: sheetModel.requestRows
                delegate: ColumnLayout {
                    id: requestRow
                    required property var modelData
                    spacing: 0
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 10
                        Layout.fillWidth: true
                        Layout.topMargin: 7
                        Layout.bottomMargin: 7
                        Avatar { name: requestRow.modelData.name; size: 28 }
                        ColumnLayout {
                            spacing: 1
                            Layout.fillWidth: true
                            Label {
                                text: requestRow.modelData.name
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: Theme.text
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                text: requestRow.modelData.detail
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        SecondaryButtonStyle {
                            objectName: "decline-" + requestRow.modelData.id
                            text: "Decline"
                            implicitHeight: 24
                            onClicked: sheetModel.decline(requestRow.modelData.id)
                        }
                        PrimaryButtonStyle {
                            objectName: "approve-" + requestRow.modelData.id
                            text: "Approve"
                            implicitHeight: 24
                            onClicked: sheetModel.approve(requestRow.modelData.id)
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.quaternaryFill
                        opacity: 0.6
                    }
                }
            }
            LinkButtonStyle {
                objectName: "moreRequests"
                visible: sheetModel.moreRequestsText !== ""
                text: sheetModel.moreRequestsText
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 7
                onClicked: sheetModel.showAllRequests()
            }
        }

        RowLayout {
            visible: sheetModel.showsSummary
            spacing: 8
            Label {
                text: sheetModel.summaryText
                font.pixelSize: 12
                color: Theme.text
            }
            Row {
                spacing: -6
                Repeater {
                    model: sheetModel.summaryAvatars
                    delegate: Rectangle {
                        id: face
                        required property var modelData
                        objectName: "summaryFace-" + face.modelData.id
                        width: 27
                        height: 27
                        radius: 13.5
                        color: Theme.windowBackground
                        Accessible.name: face.modelData.label
                        // The name comes from the other computer: never
                        // drawn as markup, which the shared tooltip would do.
                        ToolTip {
                            objectName: "summaryTip-" + face.modelData.id
                            text: face.modelData.tooltip
                            visible: faceArea.containsMouse
                            contentItem: Text {
                                text: face.modelData.tooltip
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Theme.text
                            }
                        }
                        Avatar { anchors.centerIn: parent; name: face.modelData.name; size: 24 }
                        MouseArea {
                            id: faceArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: sheetModel.highlight(face.modelData.id)
                        }
                    }
                }
            }
            LinkButtonStyle {
                objectName: "countButton"
                visible: sheetModel.countButtonText !== ""
                text: sheetModel.countButtonText
                ToolTip.text: sheetModel.countButtonHelp
                ToolTip.visible: hovered && sheetModel.countButtonHelp !== ""
                ToolTip.delay: 600
                onClicked: sheetModel.flipOnlyShared()
            }
        }

        Rectangle {
            objectName: "peopleBox"
            visible: sheetModel.peopleLayout !== "none"
            readonly property bool boxed: sheetModel.peopleLayout === "box"
            Layout.fillWidth: true
            implicitHeight: peopleColumn.implicitHeight
            radius: 10
            color: "transparent"
            border.width: boxed ? 1 : 0
            border.color: Theme.tertiaryText
            clip: true

            ColumnLayout {
                id: peopleColumn
                width: parent.width
                spacing: 0

                RowLayout {
                    visible: sheetModel.peopleLayout === "box"
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.rightMargin: 10
                    Layout.preferredHeight: 30
                    Text {
                        text: Symbols.glyph("magnifyingglass")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 14
                        color: Theme.tertiaryText
                    }
                    TextField {
                        objectName: "peopleSearch"
                        placeholderText: "Search people"
                        placeholderTextColor: Theme.tertiaryText
                        text: sheetModel.query
                        font.pixelSize: 12
                        color: Theme.text
                        leftPadding: 0
                        background: Item {}
                        Layout.fillWidth: true
                        onTextEdited: sheetModel.query = text
                    }
                }
                Rectangle {
                    visible: sheetModel.peopleLayout === "box"
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.quaternaryFill
                }

                ListView {
                    id: peopleList
                    objectName: "peopleList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: sheetModel.peopleLayout === "box" ? 165 : contentHeight
                    interactive: sheetModel.peopleLayout === "box"
                    clip: true
                    model: sheetModel.personRows
                    ScrollBar.vertical: ScrollBar { policy: peopleList.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

                    delegate: Rectangle {
                        id: personRow
                        required property var modelData
                        width: ListView.view.width
                        height: 46
                        color: personRow.modelData.highlighted
                               ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"

                        // A click anywhere on the row but its controls flips
                        // the box, as a click on the box would.
                        MouseArea {
                            objectName: "rowTap-" + personRow.modelData.id
                            anchors.fill: parent
                            onClicked: sheetModel.setShared(personRow.modelData.id, !personRow.modelData.shared)
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: sheetModel.peopleLayout === "box" ? 10 : 0
                            anchors.rightMargin: sheetModel.peopleLayout === "box" ? 10 : 0
                            spacing: 10
                            ShareSheetCheckBox {
                                objectName: "share-" + personRow.modelData.id
                                text: personRow.modelData.shareLabel
                                showsTitle: false
                                checked: personRow.modelData.shared
                                onFlipped: on => sheetModel.setShared(personRow.modelData.id, on)
                            }
                            Avatar { name: personRow.modelData.name; size: 28 }
                            ColumnLayout {
                                spacing: 1
                                Layout.fillWidth: true
                                Label {
                                    text: personRow.modelData.name
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: Theme.text
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                RowLayout {
                                    spacing: 5
                                    Rectangle {
                                        visible: personRow.modelData.dot
                                        width: 7
                                        height: 7
                                        radius: 3.5
                                        color: Theme.live
                                    }
                                    Label {
                                        objectName: "status-" + personRow.modelData.id
                                        text: personRow.modelData.status
                                        textFormat: Text.PlainText
                                        font.pixelSize: 11
                                        color: Theme.secondaryText
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                            ShareSheetMenuButton {
                                objectName: "level-" + personRow.modelData.id
                                menuName: "levelMenu-" + personRow.modelData.id
                                visible: personRow.modelData.shared
                                text: personRow.modelData.permissionTitle
                                entries: sheetModel.permissionChoices
                                Accessible.name: personRow.modelData.menuLabel
                                onChosen: key => sheetModel.setPermissionIndex(personRow.modelData.id, Number(key))
                            }
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: Theme.quaternaryFill
                            opacity: 0.6
                        }
                    }
                }

                Label {
                    visible: sheetModel.peopleLayout === "box" && peopleList.count === 0
                    text: sheetModel.noneFoundText
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    Layout.margins: 14
                }
            }
        }

        ShareSheetInviteCard {
            shareModel: sheetModel
            Layout.fillWidth: true
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            // Drawn as the default button while Return means Done.
            Button {
                id: doneButton
                objectName: "shareDone"
                text: "Done"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                leftPadding: 15
                rightPadding: 15
                implicitHeight: 28
                contentItem: Text {
                    text: doneButton.text
                    font: doneButton.font
                    color: sheetModel.doneIsDefault ? "white" : Theme.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: Theme.radiusMd
                    color: sheetModel.doneIsDefault ? Theme.accent : Theme.quaternaryFill
                    opacity: sheetModel.doneIsDefault ? (doneButton.down ? 0.78 : 1) : (doneButton.down ? 0.9 : 0.55)
                }
                onClicked: sheet.done()
            }
        }
    }

    Connections {
        target: sheetModel
        function onChanged() {
            if (sheetModel.highlightedRow >= 0)
                centring.restart()
        }
    }

    // The list has its new rows only after this turn of the event loop.
    Timer {
        id: centring
        interval: 0
        onTriggered: {
            if (sheetModel.highlightedRow >= 0)
                peopleList.positionViewAtIndex(sheetModel.highlightedRow, ListView.Center)
        }
    }
}
