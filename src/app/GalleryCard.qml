import QtQuick
import QtQuick.Controls
import Imlet

// One imlet of the previews layout: its picture above a footer with the
// icon, the name, a line on what it is or where it runs, and the pill that
// starts, stops or opens it. A click anywhere but the pill shows its page;
// hovering lifts the card; a right click offers its other actions. The card
// changes nothing itself: it tells the page through its signals.
Item {
    id: card
    objectName: "galleryCard"

    required property RegistryStore store
    required property string imletID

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

    Item {
        id: lifted
        anchors.fill: parent
        scale: 1 + 0.012 * card.lift

        SoftShadow {
            id: shadow
            cornerRadius: 14
            blur: hover.hovered ? 16 : 7
            offsetY: 3 + 5 * card.lift
            strength: 0.1 + 0.12 * card.lift
        }

        Rectangle {
            id: face
            anchors.fill: parent
            radius: 14
            color: Theme.windowBackground
            clip: true

            // Rounded like the card at its top; the card's own clip is
            // rectangular, so the stage's lower corners stay square under
            // the footer.
            CardStage {
                id: stage
                objectName: "cardStageButton"
                width: parent.width
                height: 158
                itemState: values
                Accessible.role: Accessible.Button
                Accessible.name: values.name
            }

            // The footer: the icon, then the name over the line on what it
            // is or where it runs, up to the pill.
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
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "transparent"
            border.width: 0.5
            border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.09)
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
