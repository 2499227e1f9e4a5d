import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One imlet in the sidebar: its icon with the run's dot cut into a corner,
// its name and status line, the favourite star and the launch button. It
// draws what the sidebar's section model says and hands every click back;
// a right click asks for the imlet's menu.
Item {
    id: row

    property string imletID
    property string name
    property string iconPath
    property string initial: "?"
    property real hue
    property bool isFavorite
    property string favoriteHelp
    property bool isSelected
    property bool dotShown
    // The run state the dot shows, as the number the models give.
    property int dotState
    property real dotOpacity: 1
    property string subtitle
    property bool subtitleWarns
    property bool hasLaunch
    property string launchSymbol
    property bool launchStops
    property string launchHelp
    property string launchLabel
    property bool launchEnabled: true

    signal selectRequested()
    signal favoriteRequested()
    signal launchRequested()
    // `point` is where the menu opens, in the row's own coordinates.
    signal menuRequested(point point)

    implicitWidth: 240
    implicitHeight: layout.implicitHeight + 12

    Rectangle {
        objectName: "imletRowBackground"
        anchors.fill: parent
        radius: 9
        color: row.isSelected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 9

        AbstractButton {
            id: main
            objectName: "selectButton"
            // A click leaves the keyboard focus where it was, in the search field say.
            focusPolicy: Qt.TabFocus
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: row.name
            onClicked: row.selectRequested()

            contentItem: RowLayout {
                spacing: 9

                Item {
                    implicitWidth: 30
                    implicitHeight: 30
                    Layout.alignment: Qt.AlignVCenter

                    ProjectIcon {
                        size: 30
                        cornerRadius: 8
                        iconPath: row.iconPath
                        initial: row.initial
                        hue: row.hue
                    }
                    // Ringed in the sidebar's colour, so it reads as cut out
                    // of the icon.
                    Rectangle {
                        objectName: "statusDotRing"
                        visible: row.dotShown
                        width: 11
                        height: 11
                        radius: 5.5
                        x: 30 - width + 3.5
                        y: -3.5
                        color: Theme.sidebarBackground
                        StatusDot {
                            objectName: "rowStatusDot"
                            anchors.centerIn: parent
                            size: 8
                            runState: row.dotState
                            opacity: row.dotOpacity
                        }
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter

                    Text {
                        objectName: "rowName"
                        text: row.name
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "rowSubtitle"
                        visible: row.subtitle.length > 0
                        text: row.subtitle
                        textFormat: Text.PlainText
                        font.pixelSize: 9
                        color: row.subtitleWarns ? Theme.busy : Theme.tertiaryText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                }
            }
        }

        AbstractButton {
            id: star
            objectName: "starButton"
            focusPolicy: Qt.TabFocus
            implicitWidth: 20
            implicitHeight: 22
            hoverEnabled: true
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: row.favoriteHelp
            ToolTip.text: row.favoriteHelp
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: row.favoriteRequested()

            contentItem: Text {
                text: row.isFavorite ? Symbols.glyph("star.fill") : Symbols.glyph("star")
                font.family: Symbols.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: row.isFavorite ? Theme.yellow : Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        // An imlet with nothing to launch keeps the button's room, so the
        // stars stay in line.
        Item {
            implicitWidth: 22
            implicitHeight: 22
            Layout.alignment: Qt.AlignVCenter

            AbstractButton {
                id: launch
                objectName: "launchButton"
                focusPolicy: Qt.TabFocus
                visible: row.hasLaunch
                anchors.fill: parent
                enabled: row.launchEnabled
                hoverEnabled: true
                readonly property color tint: row.launchStops ? Theme.busy : Theme.accent
                Accessible.name: row.launchLabel
                ToolTip.text: row.launchHelp
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: row.launchRequested()

                background: Rectangle {
                    radius: width / 2
                    color: Qt.rgba(launch.tint.r, launch.tint.g, launch.tint.b, launch.down ? 0.26 : 0.16)
                }
                contentItem: Text {
                    text: Symbols.glyph(row.launchSymbol)
                    font.family: Symbols.fontFamily
                    font.pixelSize: 12
                    font.bold: true
                    color: launch.tint
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    // Over the buttons, so that a right click opens the menu and clicks
    // none of them; other buttons pass through.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => row.menuRequested(Qt.point(mouse.x, mouse.y))
    }
}
