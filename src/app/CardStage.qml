import QtQuick
import Imlet

// The picture at the top of a gallery card: an app as a browser window with
// its page, a folder as a folder, a document as its thumbnail, a link as a
// browser window with its preview; the run state in the top-right corner.
Item {
    id: stage
    objectName: "cardStage"

    // The card's state, given once by the card.
    property GalleryItemState itemState: null
    // The card's outline, drawn along the top and sides.
    property color outline: "transparent"

    clip: true

    // The state makes the picture's address from these with the imlet's hue
    // and scene, so that all of it changes at once when the card is handed on.
    Binding {
        when: stage.itemState !== null
        target: stage.itemState
        property: "stageSize"
        value: Qt.size(stage.width, stage.height)
    }
    Binding {
        when: stage.itemState !== null
        target: stage.itemState
        property: "stageOutline"
        value: stage.outline
    }
    // The hue's two colours from the top-left to the bottom-right corner,
    // or a document's darker ones from top to bottom, rounded at the top
    // like the card: the clip below is rectangular. Painted once per hue and
    // size and shared by the cards alike.
    Image {
        anchors.fill: parent
        source: stage.itemState ? stage.itemState.stagePicture : ""
        sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
    }

    // A scene is made the first time the card shows an imlet of its kind
    // and then kept: a card handed on to an imlet of another kind shows the
    // scene it already has, where making one again costs more than a frame.
    component Scene: Loader {
        id: scene
        required property string file
        required property GalleryItemState itemState
        // Whether the card shows an imlet of this scene's kind now.
        required property bool shown

        function make() {
            if (scene.shown && scene.status === Loader.Null)
                scene.setSource(scene.file, {itemState: scene.itemState})
        }

        anchors.fill: parent
        visible: scene.shown
        onShownChanged: scene.make()
        Component.onCompleted: scene.make()
    }

    Scene {
        file: "CardStageApp.qml"
        itemState: stage.itemState
        shown: stage.itemState !== null && stage.itemState.scene === "app"
    }
    Scene {
        file: "CardStageLink.qml"
        itemState: stage.itemState
        shown: stage.itemState !== null && stage.itemState.scene === "link"
    }
    Scene {
        file: "CardStageFolder.qml"
        itemState: stage.itemState
        shown: stage.itemState !== null && stage.itemState.scene === "folder"
    }
    Scene {
        file: "CardStageDocument.qml"
        itemState: stage.itemState
        shown: stage.itemState !== null && stage.itemState.scene === "document"
    }

    StatusBadge {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        text: stage.itemState ? stage.itemState.badgeText : ""
        runState: stage.itemState ? stage.itemState.badgeState : 0
    }
}
