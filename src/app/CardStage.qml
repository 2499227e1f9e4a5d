import QtQuick
import Imlet

// The picture at the top of a gallery card: an app as a browser window with
// its page, a folder as a folder, a document as its thumbnail, a link as a
// browser window with its preview; the run state in the top-right corner.
Item {
    id: stage
    objectName: "cardStage"

    // The card's state; a blank one until it is given.
    property GalleryItemState itemState: GalleryItemState {}

    readonly property string scene: stage.itemState.scene

    clip: true

    // The theme's two colours, from the top-left to the bottom-right corner,
    // painted once per hue and size and shared by the cards alike.
    Image {
        anchors.fill: parent
        visible: stage.scene !== "document"
        source: visible && width > 0 && height > 0
                ? "image://iconface/stage/" + stage.itemState.stageHue.toFixed(4) + "/" + width + "/" + height : ""
        sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
    }
    Rectangle {
        anchors.fill: parent
        visible: stage.scene === "document"
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.hsva(stage.itemState.stageHue, 0.18, 0.30, 1) }
            GradientStop { position: 1; color: Qt.hsva(stage.itemState.stageHue, 0.25, 0.16, 1) }
        }
    }

    // Only the scene the imlet has is made: a card of each kind would
    // otherwise carry the items of all four, hidden.
    Loader {
        id: sceneLoader
        anchors.fill: parent

        readonly property string file: stage.scene === "app" ? "CardStageApp.qml"
                                     : stage.scene === "link" ? "CardStageLink.qml"
                                     : stage.scene === "folder" ? "CardStageFolder.qml"
                                     : stage.scene === "document" ? "CardStageDocument.qml" : ""

        function load() {
            if (sceneLoader.file.length > 0)
                sceneLoader.setSource(sceneLoader.file, {itemState: stage.itemState})
            else
                sceneLoader.source = ""
        }

        onFileChanged: sceneLoader.load()
        Component.onCompleted: sceneLoader.load()
    }

    StatusBadge {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        text: stage.itemState.badgeText
        runState: stage.itemState.badgeState
    }
}
