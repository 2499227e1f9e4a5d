import QtQuick
import QtQuick.Controls
import Imlet

// One imlet of the previews layout: its picture above a footer with the
// icon, the name, a line on what it is or where it runs, and the pill that
// starts, stops or opens it. A click anywhere but the pill shows its page;
// hovering lifts the card; a right click offers its other actions. The card
// changes nothing itself: it tells the page through its signals.
GalleryItem {
    id: card
    objectName: "galleryCard"

    required store
    required imletID

    signal primary()
    signal openAddress(url address)
    signal openDetails()
    signal reveal()
    signal favorite()
    signal edit()
    signal addToDock()

    readonly property GalleryItemState itemState: values
    readonly property bool hovering: hover.hovered

    implicitWidth: 280
    implicitHeight: 158 + footer.implicitHeight

    function choose(key: string) {
        switch (key) {
        case "edit": card.edit(); break
        case "openDetails": card.openDetails(); break
        case "addToAppMenu": card.addToDock(); break
        case "openAddress": card.openAddress(values.menuAddress); break
        case "showInFiles": card.reveal(); break
        case "favorite": card.favorite(); break
        }
    }

    GalleryItemState {
        id: values
        store: card.store
        imletID: card.imletID
        devicePixelRatio: Screen.devicePixelRatio
    }

    HoverHandler {
        id: hover
    }

    // 0 at rest, 1 lifted under the pointer: one animation moves the
    // card's size and its shadow together.
    property real lift: hover.hovered ? 1 : 0
    Behavior on lift {
        NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
    }

    // The card's outline, drawn along its picture and around its face.
    readonly property color outline: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.09)

    Item {
        id: lifted
        anchors.fill: parent
        scale: 1 + 0.012 * card.lift

        // The lifted shadow, added to the resting one while the pointer is
        // over the card.
        SoftShadow {
            visible: card.lift > 0
            cornerRadius: 14
            blur: 16
            offsetY: 3 + 5 * card.lift
            strength: 0.12 * card.lift
        }

        // The card at rest: its shadow, face and outline in one picture that
        // every card of this size shares. The shadow reaches 14 beyond the
        // card, 17 below it.
        Image {
            x: -14
            y: -14
            width: card.width + 28
            height: card.height + 28 + 3
            source: card.width > 0 && card.height > 0
                    ? "image://iconface/card/" + card.width + "/" + card.height + "/"
                      + Theme.hexArgb(Theme.windowBackground) + "/" + Theme.hexArgb(card.outline) : ""
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
            smooth: card.lift > 0
        }

        // Its top corners rounded like the card's, its lower ones square
        // under the footer.
        CardStage {
            id: stage
            objectName: "cardStageButton"
            width: parent.width
            height: 158
            itemState: values
            outline: card.outline
            Accessible.role: Accessible.Button
            Accessible.name: values.name
        }

        // The footer: the icon, then the name over the line on what it is
        // or where it runs, up to the pill.
        Item {
            id: footer
            objectName: "cardNameButton"
            anchors.top: stage.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            implicitHeight: Math.max(30, lines.implicitHeight) + 22
            height: implicitHeight
            Accessible.role: Accessible.Button
            Accessible.name: values.name

            ProjectIcon {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                iconPath: values.iconPath
                initial: values.initial
                hue: values.hue
                size: 30
                cornerRadius: 8
            }
            Column {
                id: lines
                x: 12 + 30 + 10
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(6, (pill.shown ? pill.x - 10 : footer.width) - x)
                spacing: 2

                Text {
                    objectName: "cardName"
                    width: parent.width
                    text: values.name
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "cardSubtitle"
                    width: parent.width
                    text: values.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }

        // A click anywhere but the pill shows the imlet's page; a right
        // click offers its other actions.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.LeftButton) {
                    // A pill that cannot act now takes no clicks, but
                    // still is not the card.
                    if (!pill.visible || !pill.contains(mapToItem(pill, mouse.x, mouse.y)))
                        card.openDetails()
                    return
                }
                menuLoader.active = true;
                (menuLoader.item as GalleryItemMenu).openAt(values.cardMenu, card, Qt.point(mouse.x, mouse.y))
            }
        }

        ActionPill {
            id: pill
            objectName: "cardPill"
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: footer.y + (footer.height - height) / 2
            shown: values.pillShown
            title: values.pillTitle
            symbol: values.pillSymbol
            stops: values.pillStops
            help: values.pillHelp
            enabled: values.pillEnabled
            onClicked: card.primary()
        }
    }

    // Made on the first right click: a menu costs more than the rest of
    // the item, and most items never show theirs.
    Loader {
        id: menuLoader
        active: false
        source: "GalleryItemMenu.qml"
        onLoaded: (menuLoader.item as GalleryItemMenu).chosen.connect(key => card.choose(key))
    }
}
