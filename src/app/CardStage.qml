import QtQuick
import QtQuick.Shapes
import Imlet

// The picture at the top of a gallery card: an app as a browser window with
// its page, a folder as a folder, a document as its thumbnail, a link as a
// browser window with its preview; the run state in the top-right corner.
Item {
    id: stage
    objectName: "cardStage"

    // The card's state; a blank one until it is given.
    property GalleryItemState itemState: GalleryItemState {}

    readonly property var colors: Theme.gradientColors(stage.itemState.stageHue)

    function toneColor(tone: string): color {
        return tone === "live" ? Theme.live : tone === "busy" ? Theme.busy
             : tone === "failure" ? Theme.failure : "transparent"
    }

    clip: true

    // The theme's two colours, from the top-left to the bottom-right corner.
    Shape {
        anchors.fill: parent
        visible: stage.itemState.scene !== "document"
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: stage.width
                y2: stage.height
                GradientStop { position: 0; color: stage.colors[0] }
                GradientStop { position: 1; color: stage.colors[1] }
            }
            startX: 0
            startY: 0
            PathLine { x: stage.width; y: 0 }
            PathLine { x: stage.width; y: stage.height }
            PathLine { x: 0; y: stage.height }
            PathLine { x: 0; y: 0 }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: stage.itemState.scene === "document"
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.hsva(stage.itemState.stageHue, 0.18, 0.30, 1) }
            GradientStop { position: 1; color: Qt.hsva(stage.itemState.stageHue, 0.25, 0.16, 1) }
        }
    }

    // App and link: a browser window, inset and let run past the bottom.
    BrowserWindow {
        id: window
        objectName: "stageWindow"
        visible: stage.itemState.scene === "app" || stage.itemState.scene === "link"
        x: 18
        y: 20 + 14
        width: stage.width - 36
        height: stage.height - 20
        address: stage.itemState.stageAddress
        hasDot: stage.itemState.stageDotTone.length > 0
        dotColor: stage.toneColor(stage.itemState.stageDotTone)
        dimmed: stage.itemState.stageDimmed

        Item {
            id: page
            objectName: "stagePage"
            anchors.fill: parent
            visible: stage.itemState.scene === "app"

            Binding {
                target: stage.itemState
                property: "pictureSize"
                value: Qt.size(page.width, page.height)
                when: stage.itemState.scene === "app"
            }

            Image {
                objectName: "stagePicture"
                anchors.fill: parent
                visible: stage.itemState.hasPreview
                source: stage.itemState.previewSource
                cache: false
                asynchronous: true
                opacity: stage.itemState.isRunning ? 1 : 0.5
            }
            Rectangle {
                objectName: "stagePictureNotRunning"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -7
                visible: stage.itemState.hasPreview && !stage.itemState.isRunning
                height: 20
                width: pictureLabel.implicitWidth + 16
                radius: 10
                color: Qt.rgba(0, 0, 0, 0.45)

                Text {
                    id: pictureLabel
                    anchors.centerIn: parent
                    text: "Not running"
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: "white"
                }
            }
            Rectangle {
                anchors.fill: parent
                visible: !stage.itemState.hasPreview
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.1) }
                    GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.02) }
                }
                Column {
                    // Centred in what the card shows of the window.
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max(0, (stage.height - window.y - 28 - height) / 2)
                    spacing: 6

                    Item {
                        width: 54
                        height: 54
                        anchors.horizontalCenter: parent.horizontalCenter

                        SoftShadow {
                            cornerRadius: 14
                            blur: 10
                            offsetY: 5
                            strength: 0.35
                        }
                        ProjectIcon {
                            iconPath: stage.itemState.iconPath
                            initial: stage.itemState.initial
                            hue: stage.itemState.hue
                            size: 54
                            cornerRadius: 14
                        }
                    }
                    Text {
                        objectName: "stageNotRunning"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: !stage.itemState.isRunning
                        text: "Not running"
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                }
            }
        }

        LinkPreviewView {
            objectName: "stageLinkPreview"
            anchors.fill: parent
            visible: stage.itemState.scene === "link" && stage.itemState.linkSymbol.length === 0
            project: visible ? stage.itemState.previewProject : undefined
            dark: true
        }
        Text {
            objectName: "stageLinkSymbol"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -7
            visible: stage.itemState.scene === "link" && stage.itemState.linkSymbol.length > 0
            text: stage.itemState.linkSymbol.length > 0 ? Symbols.glyph(stage.itemState.linkSymbol) : ""
            font.family: Symbols.fontFamily
            font.pixelSize: 40
            color: Qt.rgba(1, 1, 1, 0.9)
        }
    }

    // Folder: the folder with the imlet's icon on its corner, and its name.
    Column {
        objectName: "stageFolder"
        visible: stage.itemState.scene === "folder"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 10
        spacing: 8

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76
            height: 62

            Text {
                anchors.centerIn: parent
                text: Symbols.glyph("folder.fill")
                font.family: Symbols.fontFamily
                font.pixelSize: 76
                color: Qt.rgba(0, 0, 0, 0.18)
                anchors.verticalCenterOffset: 4
            }
            Text {
                anchors.centerIn: parent
                text: Symbols.glyph("folder.fill")
                font.family: Symbols.fontFamily
                font.pixelSize: 76
                color: Qt.rgba(1, 1, 1, 0.9)
            }
            ProjectIcon {
                x: parent.width - width + 6
                y: parent.height - height + 4
                iconPath: stage.itemState.iconPath
                initial: stage.itemState.initial
                hue: stage.itemState.hue
                size: 30
                cornerRadius: 8
            }
        }
        Text {
            objectName: "stageFolderName"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, stage.width - 40)
            text: stage.itemState.folderName
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.85)
        }
    }

    // Document: its thumbnail, lowered a little.
    Item {
        objectName: "stageDocument"
        visible: stage.itemState.scene === "document"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 18
        width: thumbnail.implicitWidth
        height: thumbnail.implicitHeight

        SoftShadow {
            cornerRadius: 4
            blur: 10
            offsetY: 6
            strength: 0.4
        }
        DocumentPreview {
            id: thumbnail
            anchors.fill: parent
            project: parent.visible ? stage.itemState.previewProject : undefined
            maxSize: Qt.size(220, 150)
        }
    }

    StatusBadge {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        text: stage.itemState.badgeText
        runState: stage.itemState.badgeState
    }
}
