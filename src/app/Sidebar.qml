pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The left column of the main window: the header with the add button, the
// pages, the search field, the user's imlets in their sections (or, when
// none is listed, the empty state), and the footer with the count, the
// appearance menu and the settings button. It keeps no state of its own:
// everything it shows and changes is the window's state or the store's.
Rectangle {
    id: sidebar
    objectName: "sidebar"

    required property RegistryStore store
    required property ContentViewState state

    // Opens the search field and gives it the keyboard focus once it is in
    // the window.
    function focusSearch() {
        sidebar.state.searchActive = true
        focusSoon.restart()
    }

    // The field takes the focus one turn of the event loop later, once it
    // is in the window.
    Timer {
        id: focusSoon
        interval: 0
        onTriggered: searchField.forceActiveFocus()
    }

    implicitWidth: 270
    color: Theme.sidebarBackground

    SidebarModel {
        id: sidebarModel
        objectName: "sidebarModel"
        state: sidebar.state
    }

    Connections {
        target: CommandBus
        function onFocusSearch() {
            sidebar.focusSearch()
        }
    }

    // However the selection moves (the arrow keys, quick open, the tray),
    // its row scrolls into sight.
    function revealSelection() {
        const at = sidebarModel.rowOf(sidebar.state.selectedID)
        if (at >= 0)
            rows.positionViewAtIndex(at, ListView.Contain)
    }
    Connections {
        target: sidebar.store
        function onSelectedIDChanged() {
            sidebar.revealSelection()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            Layout.topMargin: 6
            Layout.bottomMargin: 12

            ImletMark {
                size: 28
            }
            ColumnLayout {
                spacing: 0
                Text {
                    text: "Imlet"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    text: "Your local launchpad"
                    font.pixelSize: 10
                    color: Theme.secondaryText
                }
            }
            Item {
                Layout.fillWidth: true
            }
            // A plain click adds an imlet; holding it, or a right click,
            // opens the menu of ways to add.
            AbstractButton {
                id: addButton
                objectName: "addButton"
                // A click leaves the keyboard focus where it was, in the search field say.
                focusPolicy: Qt.TabFocus
                implicitWidth: 24
                implicitHeight: 24
                hoverEnabled: true
                Accessible.name: "Add imlet"
                ToolTip.text: "Add imlet"
                ToolTip.visible: hovered && !addMenu.visible
                ToolTip.delay: 600
                onClicked: sidebar.state.beginAdd()
                onPressAndHold: addMenu.popup(addButton, 0, addButton.height)

                // A right click opens the menu without adding.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: addMenu.popup(addButton, 0, addButton.height)
                }
                background: Rectangle {
                    radius: 7
                    color: Theme.quaternaryFill
                    opacity: addButton.down ? 0.6 : 1
                }
                contentItem: Text {
                    text: Symbols.glyph("plus")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 16
                    color: Theme.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                Menu {
                    id: addMenu
                    objectName: "addMenu"
                    MenuItem {
                        objectName: "newImlet"
                        text: "New Imlet…"
                        contentItem: ButtonLabel {
                            symbol: "plus"
                            text: "New Imlet…"
                            font.pixelSize: 13
                            color: Theme.text
                        }
                        onTriggered: sidebar.state.beginAdd()
                    }
                    MenuItem {
                        objectName: "addFromFolder"
                        text: "Add from Folder…"
                        contentItem: ButtonLabel {
                            symbol: "folder.badge.plus"
                            text: "Add from Folder…"
                            font.pixelSize: 13
                            color: Theme.text
                        }
                        onTriggered: CommandBus.post("Imlet.addFromFolder")
                    }
                }
            }
        }

        // Pages
        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Layout.leftMargin: 9
            Layout.rightMargin: 9
            Layout.bottomMargin: 12

            Repeater {
                model: sidebarModel.pages
                delegate: SidebarPageRow {
                    required property var modelData
                    objectName: "pageRow-" + modelData.page
                    symbol: modelData.symbol
                    title: modelData.title
                    running: modelData.running
                    attention: modelData.attention
                    dimmed: modelData.dimmed
                    selected: sidebar.state.page === modelData.page
                    Layout.fillWidth: true
                    onClicked: sidebar.state.page = modelData.page
                }
            }
        }

        Rectangle {
            implicitHeight: 1
            color: Theme.tertiaryText
            opacity: 0.5
            Layout.fillWidth: true
        }

        // Search
        Rectangle {
            id: searchBox
            objectName: "searchBox"
            implicitHeight: 30
            radius: 8
            color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                           Theme.quaternaryFill.a * 0.55)
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 10
            Layout.bottomMargin: 10

            readonly property bool open: sidebar.state.searchActive || sidebar.state.search.length > 0

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                spacing: 7

                Text {
                    text: Symbols.glyph("magnifyingglass")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 15
                    color: Theme.tertiaryText
                    Layout.alignment: Qt.AlignVCenter
                }
                TextField {
                    id: searchField
                    objectName: "searchField"
                    visible: searchBox.open
                    text: sidebar.state.search
                    placeholderText: "Find an imlet"
                    placeholderTextColor: Theme.tertiaryText
                    color: Theme.text
                    font.pixelSize: 12
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 0
                    bottomPadding: 0
                    background: null
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    onTextEdited: sidebar.state.search = text
                    onVisibleChanged: {
                        if (visible)
                            focusSoon.restart()
                    }
                    // An empty field that loses the focus gives way to the
                    // placeholder again; one with a text stays.
                    onActiveFocusChanged: {
                        if (!activeFocus && sidebar.state.search.length === 0)
                            sidebar.state.searchActive = false
                    }
                }
                AbstractButton {
                    objectName: "searchPlaceholder"
                    focusPolicy: Qt.TabFocus
                    visible: !searchBox.open
                    Accessible.name: "Find an imlet"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    onClicked: sidebar.state.searchActive = true
                    contentItem: Text {
                        text: "Find an imlet"
                        font.pixelSize: 12
                        color: Theme.tertiaryText
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                AbstractButton {
                    objectName: "clearSearch"
                    focusPolicy: Qt.TabFocus
                    visible: sidebar.state.search.length > 0
                    implicitWidth: 16
                    implicitHeight: 16
                    Accessible.name: "Clear search"
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: sidebar.state.search = ""
                    contentItem: Text {
                        text: Symbols.glyph("xmark.circle.fill")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 14
                        color: Theme.tertiaryText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        // Sections
        ListView {
            id: rows
            objectName: "sidebarRows"
            visible: sidebarModel.hasRows
            clip: true
            spacing: 3
            leftMargin: 8
            rightMargin: 8
            bottomMargin: 8
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: sidebarModel.rows
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            // A row is a section's heading or an imlet; the model leads each
            // section with its heading.
            delegate: Item {
                id: slot
                required property var model
                readonly property bool isHeader: slot.model.rowKind === "header"

                readonly property bool isReceived: !slot.isHeader && slot.model.section === "shared"

                width: ListView.view.width - 16
                implicitHeight: slot.isHeader ? header.implicitHeight
                                              : slot.isReceived ? received.implicitHeight : row.implicitHeight

                SidebarSectionHeader {
                    id: header
                    objectName: "sectionHeader-" + header.section
                    visible: slot.isHeader
                    width: parent.width
                    section: slot.isHeader ? slot.model.section : ""
                    othersTitle: sidebarModel.othersTitle
                    sortHelp: sidebarModel.sortHelp
                    onSortRequested: button => sortMenu.popup(button, 0, button.height)
                }
                ReceivedImletRow {
                    id: received
                    objectName: "receivedRow-" + received.identity
                    visible: slot.isReceived
                    width: parent.width

                    property string identity: slot.model.receivedIdentity ?? ""

                    name: slot.model.receivedName ?? ""
                    subtitle: slot.model.receivedSubtitle ?? ""
                    helpText: slot.model.receivedHelp ?? ""
                    dimmed: slot.model.receivedDimmed ?? false
                    available: slot.model.receivedAvailable ?? true
                    menuItems: slot.model.receivedMenu ?? []
                    info: slot.model.receivedInfo ?? ({})
                    onOpenRequested: sidebarModel.openReceived(received.identity)
                    onMenuChosen: key => sidebarModel.triggerReceived(received.identity, key)
                }
                ImletRow {
                    id: row
                    objectName: "imletRow-" + row.imletID
                    visible: !slot.isHeader && !slot.isReceived
                    width: parent.width
                    imletID: slot.model.imletID ?? ""
                    name: slot.model.name ?? ""
                    iconPath: slot.model.iconPath ?? ""
                    initial: slot.model.initial ?? "?"
                    hue: slot.model.hue ?? 0
                    isFavorite: slot.model.isFavorite ?? false
                    favoriteHelp: slot.model.favoriteHelp ?? ""
                    isSelected: slot.model.isSelected ?? false
                    dotShown: slot.model.dotShown ?? false
                    dotState: slot.model.dotState ?? 0
                    dotOpacity: slot.model.dotOpacity ?? 1
                    subtitle: slot.model.subtitle ?? ""
                    subtitleWarns: slot.model.subtitleWarns ?? false
                    hasLaunch: slot.model.hasLaunch ?? false
                    launchSymbol: slot.model.launchSymbol ?? ""
                    launchStops: slot.model.launchStops ?? false
                    launchHelp: slot.model.launchHelp ?? ""
                    launchLabel: slot.model.launchLabel ?? ""
                    launchEnabled: slot.model.launchEnabled ?? false
                    onSelectRequested: sidebarModel.select(row.imletID)
                    onFavoriteRequested: sidebarModel.toggleFavorite(row.imletID)
                    onLaunchRequested: sidebarModel.launch(row.imletID)
                    onMenuRequested: point => imletMenu.openFor(row.imletID, row, point)
                }
            }
        }

        SidebarEmptyState {
            objectName: "emptyState"
            visible: !sidebarModel.hasRows
            searching: sidebar.state.search.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        // Footer
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            Layout.topMargin: 10
            Layout.bottomMargin: 10

            Text {
                objectName: "footerCount"
                text: sidebarModel.footerText
                font.pixelSize: 10
                color: Theme.tertiaryText
            }
            Item {
                Layout.fillWidth: true
            }
            AbstractButton {
                id: appearanceButton
                objectName: "appearanceButton"
                focusPolicy: Qt.TabFocus
                implicitWidth: 24
                implicitHeight: 24
                hoverEnabled: true
                Accessible.name: "Appearance"
                ToolTip.text: "Appearance"
                ToolTip.visible: hovered && !appearanceMenu.visible
                ToolTip.delay: 600
                onClicked: appearanceMenu.popup(appearanceButton, 0, -appearanceMenu.implicitHeight)
                contentItem: Text {
                    objectName: "appearanceSymbol"
                    property string symbol: sidebarModel.appearanceSymbol
                    text: Symbols.glyph(symbol)
                    font.family: Symbols.fontFamily
                    font.pixelSize: 16
                    color: Theme.secondaryText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                Menu {
                    id: appearanceMenu
                    objectName: "appearanceMenu"
                    ButtonGroup {
                        id: appearanceGroup
                    }
                    Instantiator {
                        model: sidebarModel.appearanceChoices
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "appearance-" + modelData.value
                            text: modelData.title
                            checkable: true
                            checked: modelData.checked
                            ButtonGroup.group: appearanceGroup
                            onTriggered: sidebarModel.chooseAppearance(modelData.value)
                        }
                        onObjectAdded: (index, object) => appearanceMenu.insertItem(index, object as MenuItem)
                        onObjectRemoved: (index, object) => appearanceMenu.removeItem(object as MenuItem)
                    }
                }
            }
            SidebarSettingsButton {
                objectName: "settingsButton"
            }
        }
    }

    // The sort menu of the others' heading: one choice per order, the
    // current one checked.
    Menu {
        id: sortMenu
        objectName: "sortMenu"
        title: "Sort By"
        ButtonGroup {
            id: sortGroup
        }
        Instantiator {
            model: sidebarModel.sortChoices
            delegate: MenuItem {
                required property var modelData
                objectName: "sort-" + modelData.value
                text: modelData.title
                checkable: true
                checked: modelData.checked
                ButtonGroup.group: sortGroup
                onTriggered: sidebarModel.chooseSort(modelData.value)
            }
            onObjectAdded: (index, object) => sortMenu.insertItem(index, object as MenuItem)
            onObjectRemoved: (index, object) => sortMenu.removeItem(object as MenuItem)
        }
    }

    // The context menu of the imlet rows, filled from the imlet's list each
    // time it opens, so it holds exactly the items that apply now.
    Menu {
        id: imletMenu
        objectName: "imletMenu"

        property string imletID

        function openFor(id: string, item: Item, point: point) {
            while (imletMenu.count > 0)
                imletMenu.takeItem(0).destroy()
            imletMenu.imletID = id
            for (const entry of sidebarModel.menuItems(id)) {
                if (entry.separator) {
                    imletMenu.addItem(menuSeparator.createObject(null) as MenuSeparator)
                } else {
                    imletMenu.addItem(menuItem.createObject(null, {
                        key: entry.key,
                        text: entry.title,
                        enabled: entry.enabled,
                        destructive: entry.destructive
                    }) as MenuItem)
                }
            }
            imletMenu.popup(item, point.x, point.y)
        }
    }
    Component {
        id: menuItem
        MenuItem {
            property string key
            property bool destructive
            objectName: "imletMenu-" + key
            palette.windowText: destructive ? Theme.failure : Theme.text
            onTriggered: sidebarModel.trigger(imletMenu.imletID, key)
        }
    }
    Component {
        id: menuSeparator
        MenuSeparator {}
    }
}
