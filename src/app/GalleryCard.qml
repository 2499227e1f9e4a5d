import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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

    Item {
        id: lifted
        anchors.fill: parent
        scale: hover.hovered ? 1.012 : 1
        Behavior on scale {
            NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
        }

        SoftShadow {
            id: shadow
            cornerRadius: 14
            blur: hover.hovered ? 16 : 7
            offsetY: hover.hovered ? 8 : 3
            strength: hover.hovered ? 0.22 : 0.1
            Behavior on strength {
                NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
            }
            Behavior on offsetY {
                NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
            }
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
            AbstractButton {
                id: stageButton
                objectName: "cardStageButton"
                width: parent.width
                height: 158
                focusPolicy: Qt.NoFocus
                Accessible.name: values.name
                onClicked: card.openDetails()

                contentItem: Item {}
                background: CardStage {
                    itemState: values
                }
            }

            RowLayout {
                id: footer
                anchors.top: stageButton.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0

                AbstractButton {
                    id: nameButton
                    objectName: "cardNameButton"
                    Layout.fillWidth: true
                    focusPolicy: Qt.NoFocus
                    leftPadding: 12
                    topPadding: 11
                    bottomPadding: 11
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    Accessible.name: values.name
                    onClicked: card.openDetails()

                    contentItem: RowLayout {
                        spacing: 10

                        ProjectIcon {
                            iconPath: values.iconPath
                            initial: values.initial
                            hue: values.hue
                            size: 30
                            cornerRadius: 8
                            Layout.alignment: Qt.AlignVCenter
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Layout.minimumWidth: 6

                            Text {
                                objectName: "cardName"
                                text: values.name
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.text
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                Layout.fillWidth: true
                            }
                            Text {
                                objectName: "cardSubtitle"
                                text: values.subtitle
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: Theme.secondaryText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                Layout.fillWidth: true
                            }
                        }
                    }
                    background: Item {}
                }
                ActionPill {
                    objectName: "cardPill"
                    Layout.leftMargin: shown ? 10 : 0
                    Layout.rightMargin: shown ? 12 : 0
                    Layout.alignment: Qt.AlignVCenter
                    shown: values.pillShown
                    title: values.pillTitle
                    symbol: values.pillSymbol
                    stops: values.pillStops
                    help: values.pillHelp
                    enabled: values.pillEnabled
                    onClicked: card.primary()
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

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: mouse => {
                menuLoader.active = true;
                (menuLoader.item as GalleryItemMenu).openAt(values.cardMenu, card, Qt.point(mouse.x, mouse.y))
            }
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
