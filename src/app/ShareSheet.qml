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

    required property SharingCenter center
    required property string projectID
    required property string projectName
    signal done()

    implicitWidth: 480
    implicitHeight: content.implicitHeight + 2 * 22

    ShareSheetModel {
        id: sheetModel
        objectName: "shareSheetModel"
        center: sheet.center
        projectID: sheet.projectID
        projectName: sheet.projectName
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

        ColumnLayout {
            spacing: 2
            Label {
                objectName: "shareTitle"
                text: sheetModel.title
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.text
                elide: Text.ElideRight
                Layout.maximumWidth: content.width
            }
            Label {
                text: sheetModel.subtitle
                font.pixelSize: 12
                color: Theme.secondaryText
            }
        }

        ColumnLayout {
            objectName: "shareRequests"
            visible: sheetModel.requestRows.length > 0
            spacing: 0
            Layout.fillWidth: true

            Repeater {
                model: sheetModel.requestRows
                delegate: RowLayout {
                    id: requestRow
                    required property var modelData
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
                    Button {
                        text: "Decline"
                        onClicked: sheetModel.decline(requestRow.modelData.id)
                    }
                    Button {
                        objectName: "approve-" + requestRow.modelData.id
                        text: "Approve"
                        highlighted: true
                        onClicked: sheetModel.approve(requestRow.modelData.id)
                    }
                }
            }
            Button {
                objectName: "moreRequests"
                visible: sheetModel.moreRequestsText !== ""
                text: sheetModel.moreRequestsText
                flat: true
                font.pixelSize: 12
                Layout.alignment: Qt.AlignHCenter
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
                        width: 27
                        height: 27
                        radius: 13.5
                        color: Theme.windowBackground
                        Accessible.name: face.modelData.label
                        ToolTip.text: face.modelData.tooltip
                        ToolTip.visible: faceArea.containsMouse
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
            Button {
                visible: sheetModel.countButtonText !== ""
                text: sheetModel.countButtonText
                flat: true
                font.pixelSize: 12
                ToolTip.text: sheetModel.countButtonHelp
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

                TextField {
                    objectName: "peopleSearch"
                    visible: sheetModel.peopleLayout === "box"
                    placeholderText: "Search people"
                    text: sheetModel.query
                    font.pixelSize: 12
                    Layout.fillWidth: true
                    Layout.preferredHeight: 30
                    onTextEdited: sheetModel.query = text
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

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: sheetModel.peopleLayout === "box" ? 10 : 0
                            anchors.rightMargin: sheetModel.peopleLayout === "box" ? 10 : 0
                            spacing: 10
                            CheckBox {
                                objectName: "share-" + personRow.modelData.id
                                checked: personRow.modelData.shared
                                Accessible.name: personRow.modelData.shareLabel
                                onToggled: sheetModel.setShared(personRow.modelData.id, checked)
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
                            ComboBox {
                                objectName: "level-" + personRow.modelData.id
                                visible: personRow.modelData.shared
                                Layout.preferredWidth: 170
                                model: sheetModel.permissionTitles
                                currentIndex: personRow.modelData.permissionIndex
                                Accessible.name: personRow.modelData.menuLabel
                                onActivated: index => sheetModel.setPermissionIndex(personRow.modelData.id, index)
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

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "shareDone"
                text: "Done"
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
