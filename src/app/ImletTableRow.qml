import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One imlet of the list layout: icon and name, type, run status, source,
// last change and the pill. A click outside the buttons shows its page; the
// status cell of a running imlet opens its address; a right click offers
// its other actions.
GalleryItem {
    id: row
    objectName: "imletTableRow"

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

    // The dot's colour; only these three tones show one. A colour for every
    // tone, where the name of one would be a string to collect each time.
    function toneColor(tone: string): color {
        return tone === "live" ? Theme.live : tone === "busy" ? Theme.busy : Theme.failure
    }
    function choose(key: string) {
        switch (key) {
        case "edit": row.edit(); break
        case "openDetails": row.openDetails(); break
        case "addToAppMenu": row.addToDock(); break
        case "showInFiles": row.reveal(); break
        case "favorite": row.favorite(); break
        }
    }

    implicitHeight: line.implicitHeight + 18
    implicitWidth: 640

    GalleryItemState {
        id: values
        store: row.store
        imletID: row.imletID
    }

    HoverHandler {
        id: hover
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: hover.hovered ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.05) : "transparent"
    }

    TapHandler {
        onTapped: row.openDetails()
    }

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 12

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.minimumWidth: 40

            ProjectIcon {
                iconPath: values.iconPath
                initial: values.initial
                hue: values.hue
                size: 30
                cornerRadius: 6.75
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter

                Text {
                    objectName: "rowName"
                    text: values.name
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "rowSummary"
                    visible: values.summary.length > 0
                    text: values.summary
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
            }
        }
        Text {
            objectName: "rowType"
            text: values.categoryTitle
            font.pixelSize: 12
            color: Theme.secondaryText
            elide: Text.ElideRight
            Layout.preferredWidth: 78
        }
        Item {
            objectName: "rowStatus"
            Layout.preferredWidth: 150
            Layout.preferredHeight: 18

            StatusLabelStyle {
                objectName: "rowStatusLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                visible: values.statusTone.length > 0 && !values.statusOpens
                color: row.toneColor(values.statusTone)
                text: values.statusText
                font.pixelSize: 12
            }
            AbstractButton {
                id: addressButton
                objectName: "rowStatusAddress"
                anchors.verticalCenter: parent.verticalCenter
                visible: values.statusOpens
                width: Math.min(implicitWidth, parent.width)
                implicitWidth: implicitContentWidth
                implicitHeight: 18
                hoverEnabled: true
                focusPolicy: Qt.NoFocus
                Accessible.name: values.statusHelp
                ToolTip.text: values.statusHelp
                ToolTip.visible: addressButton.hovered
                ToolTip.delay: 600
                onClicked: row.openAddress(values.statusAddress)

                contentItem: StatusLabelStyle {
                    color: Theme.live
                    text: values.statusText
                    font.pixelSize: 12
                    font.underline: addressButton.hovered
                }
                background: Item {}
            }
            Text {
                objectName: "rowStatusPlain"
                anchors.verticalCenter: parent.verticalCenter
                visible: values.statusTone.length === 0
                text: values.statusText
                font.pixelSize: 12
                color: Theme.tertiaryText
            }
        }
        Text {
            objectName: "rowSource"
            text: values.source
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.preferredWidth: 92
        }
        Text {
            objectName: "rowUpdated"
            text: values.updatedText
            font.pixelSize: 12
            color: Theme.secondaryText
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.preferredWidth: 92
        }
        Item {
            Layout.preferredWidth: 76
            Layout.preferredHeight: 24

            ActionPill {
                objectName: "rowPill"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                shown: values.pillShown
                title: values.pillTitle
                symbol: values.pillSymbol
                stops: values.pillStops
                help: values.pillHelp
                enabled: values.pillEnabled
                onClicked: row.primary()
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => {
            menuLoader.active = true;
            (menuLoader.item as GalleryItemMenu).openAt(values.rowMenu, row, Qt.point(mouse.x, mouse.y))
        }
    }

    // Made on the first right click: a menu costs more than the rest of
    // the item, and most items never show theirs.
    Loader {
        id: menuLoader
        active: false
        source: "GalleryItemMenu.qml"
        onLoaded: (menuLoader.item as GalleryItemMenu).chosen.connect(key => row.choose(key))
    }
}
