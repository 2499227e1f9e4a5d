import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// What follows the own imlets: "Shared with me", the shared section in the
// page's layout and, while the store holds no own imlet, the dashed row
// that offers adding one. The 34 above it are the own section's bottom
// inset. It stands in a gallery view's footer, whose model is the page's
// GalleryModel.
Item {
    id: group

    // The gallery view it stands in: straight in a grid's header, or in a
    // loader inside the table's.
    readonly property var view: {
        let item = parent
        while (item && item.model === undefined)
            item = item.parent
        return item
    }
    readonly property var model: view?.model ?? null
    readonly property real inset: Math.max(0, 34 - (view?.x ?? 34))
    readonly property bool shown: model?.showsSharedGroup ?? false
    readonly property bool addRow: model?.showsAddRow ?? false
    readonly property SharingCenter center: model?.store?.sharingCenter ?? null
    readonly property var items: model?.sharedItems ?? []
    readonly property string mode: GalleryLayout.viewMode

    width: view?.available ?? view?.width ?? 0

    implicitHeight: shown ? groupColumn.implicitHeight + 34 : 34

    Column {
        id: groupColumn
        visible: group.shown
        x: group.inset
        y: 34
        width: group.width - 2 * group.inset
        Text {
            objectName: "sharedWithMeHeader"
            width: parent.width
            text: "Shared with me"
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
            bottomPadding: 12
            elide: Text.ElideRight
        }
        SharedSection {
            objectName: "sharedSection"
            width: parent.width
            center: group.center
            items: group.shown ? group.items : []
            mode: group.mode
        }
        Item {
            width: parent.width
            height: 34
        }
        Item {
            objectName: "addRow"
            visible: group.addRow
            width: parent.width
            implicitHeight: addRowContent.implicitHeight + 18
            WindowOutline {
                anchors.fill: parent
                closed: true
                roundsBottom: true
                radius: 12
                lineWidth: 1
                dash: [4, 4]
                lineColor: Qt.alpha(Theme.text, 0.14)
            }
            RowLayout {
                id: addRowContent
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 9
                anchors.bottomMargin: 9
                Text {
                    text: "Add an app of your own"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
                Item {
                    Layout.fillWidth: true
                }
                SecondaryButtonStyle {
                    objectName: "addImletButton"
                    text: "Add Imlet"
                    onClicked: CommandBus.post("Imlet.newProject")
                }
            }
        }
        Item {
            visible: group.addRow
            width: parent.width
            height: 34
        }
    }
}
