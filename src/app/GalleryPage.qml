pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Every imlet at a glance (the Gallery page) or what runs now (the Running
// page): a header, the chips and the layout picker, then the imlets in the
// chosen layout with those others share after them. Each layout is one lazy
// view whose header and footer are the section headers and the shared
// group, so only what is on screen is built.
Pane {
    id: gallery
    objectName: "galleryPage"

    required property RegistryStore store
    required property ContentViewState state
    property bool runningOnly: false
    property bool dropping: gallery.state?.dropping ?? false

    readonly property string viewMode: GalleryLayout.viewMode
    readonly property bool showsSections: !galleryModel.showsEmptyGallery && !galleryModel.showsEmptyState

    padding: 0
    background: Rectangle {
        color: Theme.windowBackground
    }

    GalleryModel {
        id: galleryModel
        objectName: "galleryModel"
        store: gallery.store
        runningOnly: gallery.runningOnly
        onShowRequested: id => gallery.state.show(id)
    }

    function show(id) {
        gallery.state.show(id)
    }
    function edit(id) {
        gallery.state.edit(id)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 34
            Layout.rightMargin: 34
            Layout.topMargin: 32
            Layout.bottomMargin: 16
            ColumnLayout {
                spacing: 4
                Text {
                    objectName: "galleryTitle"
                    text: galleryModel.title
                    textFormat: Text.PlainText
                    font.pixelSize: 26
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    objectName: "gallerySubtitle"
                    text: galleryModel.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }
            Item {
                Layout.fillWidth: true
            }
            SecondaryButtonStyle {
                objectName: "startFavoritesButton"
                visible: galleryModel.showsStartFavorites
                text: "Start favorites"
                symbol: "play.fill"
                onClicked: galleryModel.startFavorites()
            }
        }

        EmptyGallery {
            objectName: "emptyGallery"
            visible: galleryModel.showsEmptyGallery
            store: gallery.store
            dropping: gallery.dropping
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        // Filter bar.
        RowLayout {
            objectName: "filterBar"
            visible: !galleryModel.showsEmptyGallery
            spacing: 6
            Layout.fillWidth: true
            Layout.leftMargin: 34
            Layout.rightMargin: 34
            Layout.bottomMargin: 18
            // Given a count, not the list: the Repeater would make every
            // chip again for each new list, where now each chip stays and
            // reads its own entry.
            Repeater {
                model: galleryModel.chips.length
                delegate: FilterChip {
                    id: chipButton
                    required property int index
                    readonly property var chip: galleryModel.chips[chipButton.index]
                    objectName: "filterChip"
                    title: chipButton.chip.title
                    count: chipButton.chip.count
                    selected: chipButton.chip.selected
                    showsLiveDot: chipButton.chip.live
                    onClicked: galleryModel.filter = chipButton.chip.key
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 12
            }
            Row {
                id: picker
                objectName: "layoutPicker"
                spacing: 2
                ButtonGroup {
                    id: layoutGroup
                }
                Repeater {
                    model: GalleryLayout.modes
                    delegate: AbstractButton {
                        id: segment
                        required property var modelData
                        objectName: "layout_" + modelData.mode
                        checkable: true
                        checked: gallery.viewMode === modelData.mode
                        ButtonGroup.group: layoutGroup
                        implicitWidth: 30
                        implicitHeight: 24
                        Accessible.name: modelData.title
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: modelData.title
                        onClicked: GalleryLayout.viewMode = modelData.mode
                        background: Rectangle {
                            radius: Theme.radiusSm
                            color: segment.checked ? Theme.quaternaryFill : "transparent"
                        }
                        contentItem: Text {
                            text: Symbols.glyph(segment.modelData.symbol)
                            font.family: Symbols.fontFamily
                            font.pixelSize: 16
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: segment.checked ? Theme.text : Theme.secondaryText
                        }
                    }
                }
                HoverHandler {
                    id: pickerHover
                }
                ToolTip.visible: pickerHover.hovered
                ToolTip.delay: 900
                ToolTip.text: "View as icons, previews, or a list"
            }
        }

        // The empty state and the sections share one place, so the
        // sections keep their size while a filter leaves nothing: resized,
        // every card would lay itself out and draw its pictures again.
        Item {
            id: body
            visible: !galleryModel.showsEmptyGallery
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Empty state.
            Item {
                objectName: "emptyState"
                visible: galleryModel.showsEmptyState
                anchors.fill: parent
                ColumnLayout {
                    anchors.centerIn: parent
                    spacing: 10
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: Symbols.glyph("square.grid.2x2")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 28
                        color: Theme.tertiaryText
                    }
                    Text {
                        objectName: "emptyTitle"
                        Layout.alignment: Qt.AlignHCenter
                        text: galleryModel.emptyTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.Medium
                        color: Theme.text
                    }
                    Text {
                        objectName: "emptyText"
                        Layout.alignment: Qt.AlignHCenter
                        text: galleryModel.emptyText
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Theme.secondaryText
                    }
                }
            }

            // Sections, in the chosen layout.
            Item {
                id: sections
                visible: gallery.showsSections
                anchors.fill: parent

                GridView {
                    id: cards
                    objectName: "previewsGrid"
                    readonly property real available: sections.width - 68
                    visible: gallery.viewMode === "previews"
                    // Held by the layout, not by whether the view shows: while a
                    // filter leaves nothing and the empty state covers the
                    // sections, a view without its model would drop every card
                    // and rebuild the header, footer and cards on the way back.
                    model: gallery.viewMode === "previews" ? galleryModel : null
                    // The last column's 22 of spacing reaches into the right inset,
                    // so exactly the rule's columns fit.
                    x: 34
                    width: available + 22
                    height: parent.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    // A cell filtered away is given to the next one that comes
                    // in, its card with it; the card of a cell that scrolls out
                    // goes back to the pool for the next. Either way a card only
                    // reads another imlet, where making one costs more than a
                    // frame has.
                    reuseItems: true
                    // Only the cards on screen are handed on at a filter
                    // switch: cards kept ready below the view made every
                    // switch a third dearer, and scrolling fills a row when
                    // it comes into view just as well.
                    cacheBuffer: 0
                    cellWidth: GalleryLayout.cardColumnWidth(available) + 22
                    cellHeight: cardProbe.implicitHeight + 24
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                    }
                    header: gallery.ownHeader
                    footer: gallery.sharedGroup
                    delegate: PoolCell {
                        required imletID
                        pool: cardPool
                        width: cards.cellWidth
                        height: cards.cellHeight
                    }
                }

                GridView {
                    id: tiles
                    objectName: "iconsGrid"
                    readonly property real available: sections.width - 36
                    visible: gallery.viewMode === "icons"
                    model: gallery.viewMode === "icons" ? galleryModel : null
                    x: 16
                    width: available + 14
                    height: parent.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    reuseItems: true
                    // As the previews: only the tiles on screen are handed on.
                    cacheBuffer: 0
                    cellWidth: 116 + 14
                    cellHeight: tileProbe.implicitHeight + 18
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                    }
                    header: gallery.ownHeader
                    footer: gallery.sharedGroup
                    delegate: PoolCell {
                        required imletID
                        pool: tilePool
                        width: tiles.cellWidth
                        height: tiles.cellHeight
                    }
                }

                ImletTable {
                    id: table
                    objectName: "imletTable"
                    visible: gallery.viewMode === "list"
                    model: gallery.viewMode === "list" ? galleryModel : null
                    store: gallery.store
                    x: 34
                    width: sections.width - 68
                    height: parent.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                    }
                    above: gallery.ownHeader
                    below: gallery.sharedGroup
                    onOpenDetails: id => gallery.show(id)
                    onEdit: id => gallery.edit(id)
                }

                // Sizes the cells from what the items say they need, without
                // building one per row.
                GalleryCard {
                    id: cardProbe
                    visible: false
                    store: gallery.store
                    imletID: ""
                }
                IconTile {
                    id: tileProbe
                    visible: false
                    store: gallery.store
                    imletID: ""
                }

                // The cards and tiles the grids' cells borrow.
                ItemPool {
                    id: cardPool
                    component: Component {
                        GalleryCard {
                            id: pooledCard
                            objectName: "galleryCard"
                            width: cards.cellWidth - 22
                            store: gallery.store
                            onPrimary: galleryModel.primary(pooledCard.imletID)
                            onOpenAddress: address => galleryModel.openAddress(address)
                            onOpenDetails: gallery.show(pooledCard.imletID)
                            onReveal: galleryModel.reveal(pooledCard.imletID)
                            onFavorite: galleryModel.favorite(pooledCard.imletID)
                            onEdit: gallery.edit(pooledCard.imletID)
                            onAddToDock: galleryModel.addToDock(pooledCard.imletID)
                        }
                    }
                }
                ItemPool {
                    id: tilePool
                    component: Component {
                        IconTile {
                            id: pooledTile
                            objectName: "iconTile"
                            width: 116
                            store: gallery.store
                            onPrimary: galleryModel.primary(pooledTile.imletID)
                            onOpenAddress: address => galleryModel.openAddress(address)
                            onOpenDetails: gallery.show(pooledTile.imletID)
                            onReveal: galleryModel.reveal(pooledTile.imletID)
                            onFavorite: galleryModel.favorite(pooledTile.imletID)
                            onEdit: gallery.edit(pooledTile.imletID)
                            onAddToDock: galleryModel.addToDock(pooledTile.imletID)
                            onActivate: galleryModel.activate(pooledTile.imletID)
                        }
                    }
                }
            }
        }
    }

    // Made from their own files: the views make their headers and footers
    // themselves, outside this file's bound context. Each reads what it
    // shows from its view's model (this page's GalleryModel).
    readonly property Component ownHeader: Qt.createComponent("GalleryOwnHeader.qml")
    readonly property Component sharedGroup: Qt.createComponent("GallerySharedGroup.qml")
}
