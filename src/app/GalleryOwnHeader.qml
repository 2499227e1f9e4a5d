import QtQuick
import Imlet

// "My imlets" above the own section, when the shared group follows it. It
// stands in a gallery view's header, whose model is the page's GalleryModel;
// its inset makes up what the view's own left edge lacks of the page's 34.
Item {
    id: ownHeader

    // The gallery view it stands in: straight in a grid's header, or in a
    // loader inside the table's.
    readonly property var view: {
        let item = parent
        while (item && item.model === undefined)
            item = item.parent
        return item
    }
    readonly property bool shown: view?.model?.showsOwnHeader ?? false
    readonly property real inset: Math.max(0, 34 - (view?.x ?? 34))

    // The grids reach past their last column by its spacing.
    width: view?.available ?? view?.width ?? 0
    implicitHeight: shown ? ownTitle.implicitHeight : 0
    // A view keeps its content where it was when its header grows, which
    // would leave the new header above the top edge.
    onImplicitHeightChanged: {
        const target = ownHeader.view
        if (target && target.positionViewAtBeginning)
            Qt.callLater(() => target.positionViewAtBeginning())
    }

    Text {
        id: ownTitle
        objectName: "myImletsHeader"
        visible: ownHeader.shown
        x: ownHeader.inset
        width: Math.max(0, ownHeader.width - 2 * ownHeader.inset)
        text: "My imlets"
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.text
        bottomPadding: 12
        elide: Text.ElideRight
    }
}
