import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Imlet

// After Imlet has made an app-menu launcher for an imlet: asks the user to
// put it in the app menu, with a small drawing of the icon gliding from the
// Applications window into a free slot. "Show in Files" selects the
// launcher file and leaves the sheet open; "Done" (or Return) closes it.
Item {
    id: sheet

    required property RegistryStore store
    property ContentViewState state
    signal done()

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 2 * 16

    readonly property color faint: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b,
                                           Theme.secondaryText.a * 0.45)
    readonly property color strong: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b,
                                            Theme.secondaryText.a * 0.8)

    DockGuideState {
        id: guide
        objectName: "dockGuideState"
        store: sheet.store
        reduceMotion: Theme.reduceMotion
    }

    Component.onCompleted: {
        if (guide.begin())
            glide.start()
    }

    SequentialAnimation {
        id: glide
        PauseAnimation {
            duration: guide.glideDelay
        }
        NumberAnimation {
            target: guide
            property: "progress"
            to: 1
            duration: guide.glideDuration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1]
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.done()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        Label {
            objectName: "dockGuideTitle"
            text: guide.title
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "dockGuideExplanation"
            text: guide.explanation
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.topMargin: 3
        }

        // The drawing, one element for assistive technology.
        Item {
            id: drawing
            objectName: "dockGuideDrawing"
            implicitWidth: 260
            implicitHeight: 96
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 14
            Accessible.role: Accessible.Graphic
            Accessible.name: guide.accessibleLabel

            Shape {
                anchors.fill: parent
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4

                // The Applications window, its title bar and the dock of
                // the app menu with its occupied slots.
                DockGuideOutline {
                    left: 4; top: 8; w: 112; h: 88; radius: 8
                    strokeWidth: 1; strokeColor: sheet.faint
                }
                ShapePath {
                    strokeWidth: 1
                    strokeColor: sheet.faint
                    fillColor: "transparent"
                    startX: 4; startY: 26
                    PathLine { x: 116; y: 26 }
                }
                ShapePath {
                    objectName: "dockGuidePath"
                    strokeWidth: 1.2
                    strokeColor: sheet.strong
                    fillColor: "transparent"
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [4 / 1.2, 4 / 1.2]
                    startX: 80; startY: 40
                    PathCubic { x: 211; y: 34; control1X: 112; control1Y: 4; control2X: 205; control2Y: 2 }
                }
                ShapePath {
                    strokeWidth: 1.2
                    strokeColor: sheet.strong
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    startX: 206.5; startY: 30
                    PathLine { x: 211; y: 36 }
                    PathLine { x: 215.5; y: 30 }
                }
                DockGuideOutline {
                    left: 150; top: 39; w: 106; h: 26; radius: 7
                    strokeWidth: 1.2; strokeColor: sheet.strong
                }
                DockGuideOutline {
                    left: 159; top: 44; w: 16; h: 16; radius: 4
                    strokeWidth: 1; strokeColor: sheet.faint
                }
                DockGuideOutline {
                    left: 181; top: 44; w: 16; h: 16; radius: 4
                    strokeWidth: 1; strokeColor: sheet.faint
                }
                DockGuideOutline {
                    left: 225; top: 44; w: 16; h: 16; radius: 4
                    strokeWidth: 1; strokeColor: sheet.faint
                }
            }

            // The window's three buttons, 7 points apart.
            Row {
                x: 11
                y: 14.5
                spacing: 2
                Rectangle { width: 5; height: 5; radius: 2.5; color: "transparent"; border.width: 1; border.color: sheet.faint }
                Rectangle { width: 5; height: 5; radius: 2.5; color: "transparent"; border.width: 1; border.color: sheet.faint }
                Rectangle { width: 5; height: 5; radius: 2.5; color: "transparent"; border.width: 1; border.color: sheet.faint }
            }
            Text {
                x: 34; y: 8; width: 76; height: 18
                text: "Applications"
                Accessible.ignored: true
                font.pixelSize: 9
                font.weight: Font.Medium
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            ProjectIcon {
                x: 45; y: 39
                size: 30
                cornerRadius: 7
                iconPath: guide.iconPath
                initial: guide.iconInitial
                hue: guide.iconHue
            }
            Text {
                objectName: "dockGuideFolderName"
                x: 10; y: 73; width: 100
                text: guide.name
                textFormat: Text.PlainText
                Accessible.ignored: true
                font.pixelSize: 9
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                wrapMode: Text.NoWrap
            }

            // The free slot: dashed and empty until the icon lands, then
            // lit and solid.
            Rectangle {
                objectName: "dockGuideSlotFill"
                x: 203; y: 44; width: 16; height: 16
                radius: 4
                color: Theme.accent
                opacity: guide.landed ? 0.25 : 0
                Behavior on opacity {
                    enabled: !guide.reduceMotion
                    NumberAnimation { duration: 250; easing.type: Easing.OutQuad }
                }
            }
            Shape {
                anchors.fill: parent
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4
                DockGuideOutline {
                    objectName: "dockGuideSlot"
                    left: 203; top: 44; w: 16; h: 16; radius: 4
                    strokeWidth: 1.2; strokeColor: Theme.accent
                    dashes: guide.landed ? [] : [3, 2]
                }
            }
            Text {
                x: 150; y: 69; width: 106
                text: "app menu"
                Accessible.ignored: true
                font.pixelSize: 9
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
            }

            ProjectIcon {
                objectName: "dockGuideGlider"
                x: guide.glideCentre.x - width / 2
                y: guide.glideCentre.y - height / 2
                size: 16
                cornerRadius: 4
                iconPath: guide.iconPath
                initial: guide.iconInitial
                hue: guide.iconHue
                opacity: guide.progress > 0 ? 1 : 0
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.topMargin: 14

            Item { Layout.fillWidth: true }
            SecondaryButtonStyle {
                objectName: "showInFilesButton"
                text: "Show in Files"
                onClicked: guide.showInFiles()
            }
            PrimaryButtonStyle {
                objectName: "dockGuideDone"
                text: "Done"
                onClicked: sheet.done()
            }
        }
    }
}
