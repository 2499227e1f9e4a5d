pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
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

                component Title: Text {
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                }

                Title { text: "Name"; Layout.fillWidth: true }
                Title { text: "Type"; Layout.preferredWidth: 78 }
                Title { text: "Status"; Layout.preferredWidth: 150 }
                Title { text: "Source"; Layout.preferredWidth: 92 }
                Title { text: "Updated"; Layout.preferredWidth: 92 }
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
