import QtQuick
import QtQuick.Controls
import Imlet

// One imlet of the icons layout: a large icon with its name below, a badge
// for documents and links, a red one after a failed run, and on hover the
// pill that starts, stops or opens it. A click on the icon or the name
// activates it; a right click offers its other actions.
GalleryItem {
    id: tile
    objectName: "iconTile"

    required store
    required imletID

    signal primary()
    signal openAddress(url address)
    signal openDetails()
    signal reveal()
    signal favorite()
    signal edit()
    signal addToDock()
    signal activate()

    readonly property GalleryItemState itemState: values
    readonly property bool hovering: hover.hovered

    // The dot's colour; only these three tones show one. A colour for every
    // tone, where the name of one would be a string to collect each time.
    function toneColor(tone: string): color {
        return tone === "live" ? Theme.live : tone === "busy" ? Theme.busy : Theme.failure
    }
    function choose(key: string) {
        switch (key) {
        case "edit": tile.edit(); break
        case "openDetails": tile.openDetails(); break
        case "addToAppMenu": tile.addToDock(); break
        case "openAddress": tile.openAddress(values.menuAddress); break
        case "showInFiles": tile.reveal(); break
        case "favorite": tile.favorite(); break
        }
    }

    implicitWidth: 116
    implicitHeight: 12 + 80 + 8 + 6 + 30 + 6

    ToolTip.text: values.tooltip
    ToolTip.visible: hover.hovered && values.tooltip.length > 0
    ToolTip.delay: 800

    GalleryItemState {
        id: values
        store: tile.store
        imletID: tile.imletID
    }

    HoverHandler {
        id: hover
    }

    SymbolGlyph {
        id: categoryGlyph
        name: values.categoryBadge
    }

    Item {
        id: block
        objectName: "tileIcon"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 80
        height: 80
        scale: hover.hovered ? 1.05 : 1
        Behavior on scale {
            NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
        }

        SoftShadow {
            cornerRadius: 18
            blur: hover.hovered ? 12 : 7
            offsetY: hover.hovered ? 7 : 4
            strength: 0.28
            Behavior on offsetY {
                NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
            }
        }
        ProjectIcon {
            iconPath: values.iconPath
            initial: values.initial
            hue: values.hue
            size: 80
            cornerRadius: 18
        }

        Rectangle {
            objectName: "tileCategoryBadge"
            visible: values.categoryBadge.length > 0
            width: 22
            height: 22
            radius: 11
            x: parent.width - width + 6
            y: parent.height - height + 6
            color: Theme.dark ? Qt.rgba(0.2, 0.2, 0.22, 0.92) : Qt.rgba(0.97, 0.97, 0.98, 0.92)
            border.width: 0.5
            border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.12)

            Text {
                objectName: "tileCategorySymbol"
                anchors.centerIn: parent
                text: categoryGlyph.glyph
                font.family: Symbols.fontFamily
                font.pixelSize: 12
                color: Theme.text
            }
        }
        Rectangle {
            objectName: "tileFailureBadge"
            visible: values.failureBadge
            width: 14
            height: 14
            radius: 7
            x: parent.width - width + 5
            y: -5
            color: Theme.failure

            Text {
                anchors.centerIn: parent
                text: Symbols.glyph("exclamationmark")
                font.family: Symbols.fontFamily
                font.pixelSize: 11
                font.weight: Font.Black
                color: "white"
            }
        }

        TapHandler {
            onTapped: tile.activate()
        }
    }

    ActionPill {
        id: pill
        objectName: "tilePill"
        anchors.horizontalCenter: block.horizontalCenter
        y: block.y + block.height - height / 2 + 10
        z: 1
        shown: values.pillShown
        title: values.pillTitle
        symbol: values.pillSymbol
        stops: values.pillStops
        help: values.pillHelp
        enabled: values.pillEnabled
        opacity: hover.hovered && values.pillShown ? 1 : 0
        scale: hover.hovered ? 1 : 0.9
        // Not clickable while it is faded out.
        visible: values.pillShown && opacity > 0
        onClicked: tile.primary()

        Behavior on opacity {
            NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
        }
        Behavior on scale {
            NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
        }

        SoftShadow {
            z: -1
            cornerRadius: pill.height / 2
            blur: 6
            offsetY: 3
            strength: 0.3
        }
    }

    Text {
        id: nameLine
        objectName: "tileName"
        anchors.horizontalCenter: parent.horizontalCenter
        y: block.y + block.height + 8 + 6
        width: 116
        height: 30
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: values.name
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.text
        leftPadding: values.nameDotTone.length > 0 ? 12 : 0

        Text {
            objectName: "tileNameDot"
            visible: values.nameDotTone.length > 0
            x: nameLine.leftPadding + (nameLine.width - nameLine.leftPadding - nameLine.contentWidth) / 2 - 11
            y: 3
            text: Symbols.glyph("circle.fill")
            font.family: Symbols.fontFamily
            font.pixelSize: 8
            color: tile.toneColor(values.nameDotTone)
        }

        TapHandler {
            onTapped: tile.activate()
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => {
            menuLoader.active = true;
            (menuLoader.item as GalleryItemMenu).openAt(values.tileMenu, tile, Qt.point(mouse.x, mouse.y))
        }
    }

    // Made on the first right click: a menu costs more than the rest of
    // the item, and most items never show theirs.
    Loader {
        id: menuLoader
        active: false
        source: "GalleryItemMenu.qml"
        onLoaded: (menuLoader.item as GalleryItemMenu).chosen.connect(key => tile.choose(key))
    }
}
