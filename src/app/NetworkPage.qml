pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// "My Network": the people the user shares with, what waits for an answer,
// and the two ways to add someone. A person's page shows in its place.
Item {
    id: page
    objectName: "networkPage"

    required property RegistryStore store
    required property ContentViewState state
    required property SharingCenter center

    // The widths the column headers and the rows share.
    readonly property int statusWidth: 150
    readonly property int countWidth: 120

    NetworkPageModel {
        id: network
        objectName: "networkPageModel"
        store: page.store
        center: page.center
    }

    Component.onCompleted: network.appeared()

    Loader {
        id: personPage
        objectName: "personPage"
        anchors.fill: parent
        active: network.showsConnection
        onActiveChanged: load()
        Component.onCompleted: load()
        // The person the loaded page is for; another person gets a page of
        // their own, so no view state carries over.
        property string loadedID
        function load() {
            if (!active)
                return
            loadedID = network.selected
            setSource("ConnectionPage.qml", {store: page.store, center: page.center, connectionID: network.selected})
        }
        Connections {
            target: network
            function onSelectedChanged() {
                if (personPage.active && personPage.loadedID !== network.selected)
                    personPage.load()
            }
        }
        Connections {
            target: personPage.item
            ignoreUnknownSignals: true
            function onBack() {
                network.back()
            }
        }
    }

    ColumnLayout {
        objectName: "networkList"
        anchors.fill: parent
        visible: !network.showsConnection
        spacing: 0

        // The header: title and the two ways to add someone.
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.leftMargin: 34
            Layout.rightMargin: 34
            Layout.topMargin: 32
            Layout.bottomMargin: 18

            ColumnLayout {
                spacing: 4
                Layout.alignment: Qt.AlignBottom
                Label {
                    color: Theme.text
                    text: "My Network"
                    font.pixelSize: 26
                    font.weight: Font.DemiBold
                }
                Label {
                    text: "The people you share imlets with, and what's shared."
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }
            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "pasteInviteButton"
                text: "Paste Invite\u2026"
                Layout.alignment: Qt.AlignBottom
                ToolTip.visible: hovered
                ToolTip.text: "Connect with an invite someone sent you"
                onClicked: page.state.addTeammate()
            }
            PrimaryButtonStyle {
                objectName: "inviteButton"
                text: network.inviteTitle
                symbol: network.inviteSymbol
                Layout.alignment: Qt.AlignBottom
                ToolTip.visible: hovered
                ToolTip.text: "Copies a link that connects one person with you"
                onClicked: network.copyInvite()
            }
        }

        ScrollView {
            id: scroller
            objectName: "networkScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            ColumnLayout {
                id: content
                x: 34
                width: scroller.availableWidth - 68
                spacing: 0

                SharingPausedNotice {
                    Layout.fillWidth: true
                    Layout.bottomMargin: visible ? 18 : 0
                }

                // What waits for the user.
                ColumnLayout {
                    objectName: "attentionSection"
                    visible: network.attentionCount > 0
                    spacing: 8
                    Layout.fillWidth: true
                    Layout.bottomMargin: 22

                    RowLayout {
                        spacing: 6
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Label {
                            color: Theme.text
                            text: "Needs your attention"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        Label {
                            objectName: "attentionCount"
                            text: network.attentionCount
                            font.pixelSize: 12
                            color: Theme.tertiaryText
                        }
                    }

                    Repeater {
                        model: network.attention
                        delegate: AttentionRow {
                            id: attentionRow
                            required property var modelData
                            objectName: "attentionRow"
                            title: attentionRow.modelData.title
                            detail: attentionRow.modelData.detail
                            note: attentionRow.modelData.fingerprint
                            decline: attentionRow.modelData.decline
                            accept: attentionRow.modelData.accept
                            Layout.fillWidth: true
                            onDeclined: network.decline(attentionRow.modelData.key)
                            onAccepted: network.accept(attentionRow.modelData.key)

                            OfferIcon {
                                inviterName: attentionRow.modelData.avatarName
                                offer: attentionRow.modelData.offer
                                size: 32
                            }
                        }
                    }
                }

                // The toolbar: the count, the filter and the search.
                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 10

                    Label {
                        color: Theme.text
                        text: "Connections"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "connectionCount"
                        text: network.connectionCount
                        font.pixelSize: 12
                        color: Theme.tertiaryText
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    // "Show": one of the filters, the chosen one raised.
                    Rectangle {
                        objectName: "filterPicker"
                        implicitWidth: segments.implicitWidth + 4
                        implicitHeight: 24
                        radius: 6
                        color: Theme.quaternaryFill
                        Accessible.name: "Show"

                        Row {
                            id: segments
                            anchors.centerIn: parent
                            Repeater {
                                model: network.filters
                                delegate: AbstractButton {
                                    id: segment
                                    required property string modelData
                                    required property int index
                                    readonly property bool isCurrent: segment.index === network.filterIndex
                                    objectName: "filter_" + segment.modelData
                                    implicitWidth: implicitContentWidth + 20
                                    implicitHeight: 20
                                    onClicked: network.filterIndex = segment.index
                                    background: Rectangle {
                                        radius: 5
                                        color: segment.isCurrent ? Theme.windowBackground : "transparent"
                                        border.width: segment.isCurrent ? 1 : 0
                                        border.color: Qt.rgba(0, 0, 0, 0.08)
                                    }
                                    contentItem: Text {
                                        text: segment.modelData
                                        font.pixelSize: 11
                                        font.weight: segment.isCurrent ? Font.Medium : Font.Normal
                                        color: Theme.text
                                        horizontalAlignment: Text.AlignHCenter
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                }
                            }
                        }
                    }
                    Item {
                        implicitWidth: searchRow.implicitWidth + 16
                        implicitHeight: 24

                        Rectangle {
                            anchors.fill: parent
                            radius: 7
                            color: Theme.quaternaryFill
                            opacity: 0.55
                        }
                        Row {
                            id: searchRow
                            anchors.centerIn: parent
                            spacing: 5
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Symbols.glyph("magnifyingglass")
                                font.family: Symbols.fontFamily
                                font.pixelSize: 13
                                color: Theme.tertiaryText
                            }
                            TextField {
                                objectName: "searchField"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 110
                                padding: 0
                                background: null
                                placeholderText: "Find"
                                font.pixelSize: 12
                                color: Theme.text
                                placeholderTextColor: Theme.tertiaryText
                                selectionColor: Theme.accent
                                selectedTextColor: "white"
                                text: network.query
                                onTextEdited: network.query = text
                            }
                        }
                    }
                }

                // The column headers; they sort the list.
                RowLayout {
                    objectName: "columnHeaders"
                    visible: network.hasConnections
                    spacing: 12
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 8

                    Repeater {
                        model: network.columns
                        delegate: AbstractButton {
                            id: column
                            required property var modelData
                            required property int index
                            objectName: "column_" + column.modelData.key
                            readonly property int fixedWidth: column.index === 1 ? page.statusWidth : page.countWidth
                            Layout.fillWidth: column.index === 0
                            Layout.preferredWidth: column.index === 0 ? 1 : column.fixedWidth
                            Layout.maximumWidth: column.index === 0 ? 100000 : column.fixedWidth
                            implicitHeight: 16
                            ToolTip.visible: hovered
                            ToolTip.text: column.modelData.help
                            onClicked: network.sortBy(column.modelData.key)
                            contentItem: Row {
                                spacing: 4
                                Label {
                                    text: column.modelData.title
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    color: Theme.secondaryText
                                }
                                Text {
                                    objectName: "chevron"
                                    visible: column.modelData.chevron.length > 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: column.modelData.chevron.length > 0 ? Symbols.glyph(column.modelData.chevron) : ""
                                    font.family: Symbols.fontFamily
                                    font.pixelSize: 12
                                    font.bold: true
                                    color: Theme.secondaryText
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    visible: network.hasConnections
                    implicitHeight: 1
                    color: Theme.quaternaryFill
                    Layout.fillWidth: true
                }

                Repeater {
                    model: network.hasConnections ? network.people : []
                    delegate: ColumnLayout {
                        id: personRow
                        required property var modelData
                        spacing: 0
                        Layout.fillWidth: true

                        AbstractButton {
                            id: rowButton
                            objectName: "personRow"
                            Layout.fillWidth: true
                            implicitHeight: implicitContentHeight + 18
                            ToolTip.visible: hovered
                            ToolTip.text: personRow.modelData.help
                            ToolTip.delay: 600
                            onClicked: network.show(personRow.modelData.id)
                            background: Rectangle {
                                color: Theme.quaternaryFill
                                opacity: rowButton.hovered ? 0.35 : 0
                                radius: 6
                            }
                            contentItem: RowLayout {
                                spacing: 12

                                RowLayout {
                                    spacing: 10
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    Layout.leftMargin: 12
                                    Avatar {
                                        name: personRow.modelData.name
                                        size: 28
                                        opacity: personRow.modelData.dimmed ? 0.5 : 1
                                    }
                                    ColumnLayout {
                                        spacing: 1
                                        Layout.fillWidth: true
                                        Label {
                                            color: Theme.text
                                            objectName: "personName"
                                            text: personRow.modelData.name
                                            textFormat: Text.PlainText
                                            font.pixelSize: 13
                                            font.weight: Font.Medium
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            Layout.fillWidth: true
                                        }
                                        Label {
                                            objectName: "personComputer"
                                            text: personRow.modelData.mac
                                            textFormat: Text.PlainText
                                            font.pixelSize: 11
                                            color: Theme.secondaryText
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            Layout.fillWidth: true
                                        }
                                    }
                                }
                                ConnectionStatus {
                                    status: personRow.modelData.status
                                    Layout.preferredWidth: page.statusWidth
                                    Layout.minimumWidth: page.statusWidth
                                    Layout.maximumWidth: page.statusWidth
                                }
                                IconStack {
                                    objectName: "sharedStack"
                                    records: personRow.modelData.shared
                                    Layout.preferredWidth: page.countWidth
                                    Layout.minimumWidth: page.countWidth
                                    Layout.maximumWidth: page.countWidth
                                }
                                IconStack {
                                    objectName: "receivedStack"
                                    records: personRow.modelData.received
                                    Layout.preferredWidth: page.countWidth
                                    Layout.minimumWidth: page.countWidth
                                    Layout.maximumWidth: page.countWidth
                                    Layout.rightMargin: 12
                                }
                            }
                        }
                        Rectangle {
                            implicitHeight: 1
                            color: Theme.quaternaryFill
                            opacity: 0.6
                            Layout.fillWidth: true
                        }
                    }
                }

                Label {
                    objectName: "noOneMatches"
                    visible: network.hasConnections && network.people.length === 0
                    text: "No one matches."
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    padding: 12
                }

                // Nobody yet, in any state.
                ColumnLayout {
                    objectName: "emptyState"
                    visible: !network.hasConnections
                    spacing: 10
                    Layout.fillWidth: true
                    Layout.preferredWidth: content.width
                    Layout.topMargin: 50
                    Layout.bottomMargin: 50

                    Text {
                        text: Symbols.glyph("person.2")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 28
                        font.weight: Font.Light
                        color: Theme.tertiaryText
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Label {
                        color: Theme.text
                        text: "No connections yet"
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Label {
                        text: "Invite someone, or paste the invite they sent you. Then share an imlet with them from its page."
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        Layout.preferredWidth: Math.min(380, content.width)
                        Layout.alignment: Qt.AlignHCenter
                    }
                }

                Item {
                    implicitHeight: 34
                }
            }
        }
    }
}
