import QtQuick
import Imlet

// An app on a card's picture: a browser window with the page's last picture,
// faded while it does not run, or the imlet's icon.
Item {
    id: scene

    required property GalleryItemState itemState

    // The dot's colour; only these three tones show one. A colour for every
    // tone, where the name of one would be a string to collect each time.
    function toneColor(tone: string): color {
        return tone === "live" ? Theme.live : tone === "busy" ? Theme.busy : Theme.failure
    }

    BrowserWindow {
        id: window
        objectName: "stageWindow"
        x: 18
        y: 20 + 14
        width: scene.width - 36
        height: scene.height - 20
        address: scene.itemState.stageAddress
        hasDot: scene.itemState.stageDotTone.length > 0
        dotColor: scene.toneColor(scene.itemState.stageDotTone)
        dimmed: scene.itemState.stageDimmed
        sheen: !scene.itemState.hasPreview

        Item {
            id: page
            objectName: "stagePage"
            anchors.fill: parent

            Binding {
                target: scene.itemState
                property: "pictureSize"
                value: Qt.size(page.width, page.height)
            }

            Image {
                objectName: "stagePicture"
                anchors.fill: parent
                visible: scene.itemState.hasPreview
                source: scene.itemState.previewSource
                cache: false
                asynchronous: true
                opacity: scene.itemState.isRunning ? 1 : 0.5
            }
            Rectangle {
                objectName: "stagePictureNotRunning"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -7
                visible: scene.itemState.hasPreview && !scene.itemState.isRunning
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
            // On the window's faint sheen, which its picture carries.
            Item {
                anchors.fill: parent
                visible: !scene.itemState.hasPreview
                Column {
                    // Centred in what the card shows of the window.
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max(0, (scene.height - window.y - 28 - height) / 2)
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
                            iconPath: scene.itemState.iconPath
                            initial: scene.itemState.initial
                            hue: scene.itemState.hue
                            size: 54
                            cornerRadius: 14
                        }
                    }
                    Text {
                        objectName: "stageNotRunning"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: !scene.itemState.isRunning
                        text: "Not running"
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Qt.rgba(1, 1, 1, 0.7)
                    }
                }
            }
        }
    }
}
