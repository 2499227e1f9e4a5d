pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The panel of the tray icon: what runs, the favourites, a search, the
// keep-awake switch and the way to the main window or out. A frameless tool
// window that goes away as soon as another window takes the focus, as a
// menu does; where it appears is left to the application (or, on Wayland,
// to the compositor).
Window {
    id: panel
    objectName: "trayPanel"

    required property RegistryStore store
    readonly property TrayPanelModel model: panelModel

    flags: Qt.Tool | Qt.FramelessWindowHint
    width: 330
    height: content.implicitHeight
    minimumWidth: 330
    maximumWidth: 330
    color: Theme.windowBackground
    title: "Imlet"

    onActiveChanged: {
        if (!active)
            panel.close()
    }
    // Each showing starts from the lists, not from the last search.
    onVisibleChanged: {
        if (visible) {
            panelModel.query = ""
            field.text = ""
        }
    }

    TrayPanelModel {
        id: panelModel
        objectName: "trayPanelModel"
        store: panel.store
        keepAwake: KeepAwake

        // The main window comes forward in its place, on Wayland too, where
        // it may not take the focus from the panel.
        onOpenAppRequested: panel.close()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.1)
    }

    ColumnLayout {
        id: content
        width: panel.width
        spacing: 0

        RowLayout {
            objectName: "trayPanelHeader"
            spacing: 8
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            Layout.bottomMargin: 10

            ImletMark {
                size: 18
                Layout.alignment: Qt.AlignVCenter
            }
            Text {
                text: "Imlet"
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
                Layout.alignment: Qt.AlignVCenter
            }
            Item {
                Layout.fillWidth: true
            }
            RowLayout {
                visible: panelModel.liveText.length > 0
                spacing: 4
                Layout.alignment: Qt.AlignVCenter

                StatusDot {
                    runState: panelModel.liveState
                    Layout.alignment: Qt.AlignVCenter
                }
                Text {
                    objectName: "trayPanelLive"
                    text: panelModel.liveText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 4
            Layout.preferredHeight: 28
            radius: 8
            color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                           Theme.quaternaryFill.a * 0.6)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                spacing: 7

                Text {
                    text: Symbols.glyph("magnifyingglass")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 14
                    color: Theme.tertiaryText
                    Layout.alignment: Qt.AlignVCenter
                }
                TextField {
                    id: field
                    objectName: "trayPanelSearch"
                    placeholderText: "Find an imlet"
                    placeholderTextColor: Theme.tertiaryText
                    color: Theme.text
                    font.pixelSize: 12
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 0
                    bottomPadding: 0
                    background: null
                    Accessible.name: "Find an imlet"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    onTextEdited: panelModel.query = text
                }
            }
        }

        Repeater {
            model: panelModel.sections

            delegate: ColumnLayout {
                id: section
                objectName: "trayPanelSection"
                required property var modelData
                spacing: 1
                Layout.fillWidth: true

                Text {
                    objectName: "trayPanelSectionTitle"
                    text: section.modelData.title
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 10
                    Layout.bottomMargin: 3
                }
                Text {
                    objectName: "trayPanelNoMatches"
                    visible: section.modelData.emptyText.length > 0
                    text: section.modelData.emptyText
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                }
                Repeater {
                    model: section.modelData.rows

                    delegate: TrayPanelRow {
                        required property var modelData
                        values: modelData
                        actions: panelModel
                    }
                }
            }
        }

        Text {
            objectName: "trayPanelEmpty"
            visible: panelModel.emptyText.length > 0
            text: panelModel.emptyText
            font.pixelSize: 12
            color: Theme.secondaryText
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 14
            Layout.bottomMargin: 14
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.preferredHeight: 1
            color: Theme.quaternaryFill
        }

        RowLayout {
            objectName: "trayPanelKeepAwake"
            spacing: 9
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 7
            Layout.bottomMargin: 7

            Text {
                objectName: "trayPanelKeepAwakeIcon"
                text: Symbols.glyph(panelModel.keepAwakeFilled ? "cup.and.saucer.fill" : "cup.and.saucer")
                font.family: Symbols.fontFamily
                font.pixelSize: 15
                color: panelModel.keepAwakeFilled ? Theme.accent : Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                Accessible.ignored: true
                Layout.preferredWidth: 24
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter

                Text {
                    text: "Keep computer awake"
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.text
                }
                Text {
                    objectName: "trayPanelKeepAwakeStatus"
                    text: panelModel.keepAwakeStatus
                    font.pixelSize: 10
                    color: Theme.secondaryText
                }
            }
            TrayPanelButton {
                id: keepAwakeButton
                objectName: "trayPanelKeepAwakeMenu"
                text: panelModel.keepAwakeLabel + "  ▾"
                font.pixelSize: 11
                Accessible.name: "Keep computer awake"
                Accessible.description: panelModel.keepAwakeLabel
                Layout.alignment: Qt.AlignVCenter
                onClicked: keepAwakeMenu.popup(keepAwakeButton, 0, keepAwakeButton.height)

                Menu {
                    id: keepAwakeMenu
                    objectName: "trayPanelKeepAwakeChoices"

                    MenuItem {
                        text: panelModel.keepAwakeChoices[0]
                        onTriggered: panelModel.chooseKeepAwake(0)
                    }
                    MenuItem {
                        text: panelModel.keepAwakeChoices[1]
                        onTriggered: panelModel.chooseKeepAwake(1)
                    }
                    MenuItem {
                        text: panelModel.keepAwakeChoices[2]
                        onTriggered: panelModel.chooseKeepAwake(2)
                    }
                    MenuItem {
                        text: panelModel.keepAwakeChoices[3]
                        onTriggered: panelModel.chooseKeepAwake(3)
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.quaternaryFill
        }

        RowLayout {
            objectName: "trayPanelBottomBar"
            spacing: 4
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 9
            Layout.bottomMargin: 9

            TrayPanelButton {
                objectName: "trayPanelStartFavorites"
                visible: panelModel.showsStartFavorites
                text: "Start favorites"
                symbol: "play.fill"
                onClicked: panelModel.startFavorites()
            }
            Item {
                Layout.fillWidth: true
            }
            TrayPanelButton {
                objectName: "trayPanelOpenApp"
                text: "Open Imlet"
                onClicked: panelModel.openApp()
            }
            TrayPanelButton {
                objectName: "trayPanelQuit"
                symbol: "power"
                help: "Quit Imlet"
                onClicked: panelModel.quit()
            }
        }
    }
}
