import QtQuick
import QtQuick.Layouts
import Imlet

// The list layout: a line of column titles, then one row per entry of the
// model (role imletID) in the model's order, each followed by a faint
// separator; what the page puts above and below comes before the titles and
// after the rows. The rows act on the store themselves, except for showing
// and editing an imlet, which the page does.
ListView {
    id: table
    objectName: "imletTable"

    required property RegistryStore store
    property Component above
    property Component below

    signal openDetails(string imletID)
    signal edit(string imletID)

    // The table's own inset within the list's width.
    property real sideInset: 0

    boundsBehavior: Flickable.StopAtBounds
    clip: true

    header: Column {
        width: table.width

        Loader {
            width: parent.width
            active: table.above !== null
            sourceComponent: table.above
        }
        Item {
            x: table.sideInset
            width: parent.width - 2 * table.sideInset
            implicitHeight: titles.implicitHeight + 8

            RowLayout {
                id: titles
                objectName: "imletTableHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12

                Repeater {
                    // Width 0: all that the fixed columns leave.
                    model: [["Name", 0], ["Type", 78], ["Status", 150], ["Source", 92], ["Updated", 92]]
                    delegate: Text {
                        required property var modelData
                        text: modelData[0]
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                        Layout.fillWidth: modelData[1] === 0
                        Layout.preferredWidth: modelData[1] === 0 ? -1 : modelData[1]
                    }
                }
                Item { Layout.preferredWidth: 76; Layout.preferredHeight: 1 }
            }
        }
        Rectangle {
            x: table.sideInset
            width: parent.width - 2 * table.sideInset
            height: 1
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.1)
        }
    }
    footer: Loader {
        width: table.width
        active: table.below !== null
        sourceComponent: table.below
    }

    delegate: Column {
        id: entry

        required property string imletID

        x: table.sideInset
        width: table.width - 2 * table.sideInset

        ImletTableRow {
            id: tableRow
            width: parent.width
            store: table.store
            imletID: entry.imletID
            onOpenDetails: table.openDetails(entry.imletID)
            onEdit: table.edit(entry.imletID)
            onPrimary: tableRow.itemState.perform("primary")
            onOpenAddress: tableRow.itemState.perform("openAddress")
            onReveal: tableRow.itemState.perform("showInFiles")
            onFavorite: tableRow.itemState.perform("favorite")
            onAddToDock: tableRow.itemState.perform("addToAppMenu")
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.1 * 0.6)
        }
    }
}
