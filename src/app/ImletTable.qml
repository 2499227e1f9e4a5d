import QtQuick
import QtQuick.Layouts
import Imlet

// The list layout: a line of column titles, then one row per entry of the
// model (role imletID) in the model's order, each followed by a faint
// separator; what the page puts above and below comes before the titles and
// after the rows. The rows act on the store themselves, except for showing
// and editing an imlet, which the page does.
//
// The header, footer and rows reach the table through the list's attached
// `view`: this Qt cannot make a list's header from a bound component.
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
    // A row that scrolls out or is filtered away is given to the next one:
    // it only reads another imlet.
    reuseItems: true

    header: Column {
        id: head

        readonly property var view: ListView.view

        width: head.view ? head.view.width : 0

        Loader {
            width: parent.width
            active: head.view && head.view.above !== null
            sourceComponent: head.view ? head.view.above : null
        }
        Item {
            x: head.view ? head.view.sideInset : 0
            width: parent.width - 2 * x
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
                Item {
                    Layout.preferredWidth: 76
                    Layout.preferredHeight: 1
                }
            }
        }
        Rectangle {
            x: head.view ? head.view.sideInset : 0
            width: parent.width - 2 * x
            height: 1
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.1)
        }
    }
    footer: Loader {
        id: foot

        readonly property var view: ListView.view

        width: foot.view ? foot.view.width : 0
        active: foot.view && foot.view.below !== null
        sourceComponent: foot.view ? foot.view.below : null
    }

    // The id is held in C++: a row handed on to another imlet then makes
    // nothing for the script engine to collect.
    delegate: PoolCell {
        id: entry

        required imletID
        readonly property var view: ListView.view

        x: entry.view ? entry.view.sideInset : 0
        width: entry.view ? entry.view.width - 2 * x : 0
        implicitHeight: entryLines.implicitHeight
        height: implicitHeight

        Column {
            id: entryLines
            width: parent.width

            ImletTableRow {
                id: tableRow
                width: parent.width
                store: entry.view ? entry.view.store : null
                imletID: entry.imletID
                onOpenDetails: entry.view.openDetails(entry.imletID)
                onEdit: entry.view.edit(entry.imletID)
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
}
