import QtQuick
import Imlet

// The picture area of a link imlet: the picture the user chose or the
// page's own, cropped to fill the area from the top; without one, a card
// with the site's icon, the page's title and the service's label. Its size
// is the caller's.
Item {
    id: view

    // The imlet's record as a map, held by the state rather than as a
    // script value whose every field is a string to collect.
    property alias project: viewState.project
    // The card drawn for a dark background.
    property bool dark: false
    // The radius of the area's bottom corners, where a frame rounds them.
    property real bottomRadius: 0

    clip: true

    LinkPreviewViewState {
        id: viewState
        objectName: "linkPreviewState"
        dark: view.dark
        active: view.visible
        areaSize: Qt.size(view.width, view.height)
        devicePixelRatio: Screen.devicePixelRatio
        bottomRadius: view.bottomRadius
    }

    Image {
        objectName: "linkPicture"
        anchors.fill: parent
        visible: viewState.hasPicture
        source: viewState.pictureSource
        cache: false
        smooth: true
    }

    Item {
        objectName: "linkFallbackCard"
        anchors.fill: parent
        visible: !viewState.hasPicture

        // Taller by the radius, so only its bottom corners show round.
        Rectangle {
            y: -view.bottomRadius
            width: parent.width
            height: parent.height + view.bottomRadius
            radius: view.bottomRadius
            gradient: Gradient {
                GradientStop {
                    position: view.bottomRadius / Math.max(1, view.height + view.bottomRadius)
                    color: viewState.cardTop
                }
                GradientStop {
                    position: 1
                    color: viewState.cardBottom
                }
            }
        }

        Column {
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8

            Item {
                objectName: "linkIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: viewState.hasIcon
                width: viewState.iconWidth
                height: viewState.iconHeight

                // A plain shadow one point lower: blur needs effects this
                // Qt lacks.
                Rectangle {
                    y: 1
                    width: parent.width
                    height: parent.height
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.12)
                }
                Image {
                    anchors.fill: parent
                    source: viewState.iconSource
                    cache: false
                    smooth: true
                }
            }
            Text {
                objectName: "linkTitle"
                width: parent.width
                text: viewState.title
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: viewState.titleColor
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "linkServiceLabel"
                width: parent.width
                text: viewState.serviceLabel
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.Medium
                color: viewState.labelColor
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
