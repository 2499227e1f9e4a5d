import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One imlet in the tray panel: a click on its icon and name shows it in the
// main window; beside them the address its run serves on, and the pill that
// starts, stops or opens it.
Item {
    id: row
    objectName: "trayPanelRow"

    // A row map of TrayPanelModel; the panel sets both.
    property var values: ({
        id: "", name: "", subtitle: "", subtitleWarns: false, iconPath: "", initial: "?", hue: 0,
        openHelp: "", address: "", addressText: "", addressHelp: "", pillShown: false, pillTitle: "",
        pillSymbol: "", pillStops: false, pillEnabled: false
    })
    property TrayPanelModel actions

    implicitHeight: back.implicitHeight
    Layout.fillWidth: true
    Layout.leftMargin: 4
    Layout.rightMargin: 4

    HoverHandler {
        id: hover
    }

    Rectangle {
        id: back
        anchors.fill: parent
        implicitHeight: line.implicitHeight + 10
        radius: 7
        color: hover.hovered ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.06) : "transparent"

        RowLayout {
            id: line
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 5
            anchors.bottomMargin: 5
            spacing: 9

            AbstractButton {
                id: open
                objectName: "trayPanelRowOpen"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                implicitHeight: implicitContentHeight
                Accessible.name: row.values.openHelp
                ToolTip.text: row.values.openHelp
                ToolTip.visible: open.hovered
                ToolTip.delay: 600
                onClicked: row.actions?.openRow(row.values.id)

                contentItem: RowLayout {
                    spacing: 9

                    ProjectIcon {
                        iconPath: row.values.iconPath
                        initial: row.values.initial
                        hue: row.values.hue
                        size: 24
                        cornerRadius: 6
                        Layout.alignment: Qt.AlignVCenter
                    }
                    ColumnLayout {
                        spacing: 1
                        Layout.fillWidth: true
                        Layout.minimumWidth: 4
                        Layout.alignment: Qt.AlignVCenter

                        Text {
                            objectName: "trayPanelRowName"
                            text: row.values.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: Theme.text
                            Layout.fillWidth: true
                        }
                        Text {
                            objectName: "trayPanelRowSubtitle"
                            visible: row.values.subtitle.length > 0
                            text: row.values.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 10
                            color: row.values.subtitleWarns ? Theme.failure : Theme.secondaryText
                            Layout.fillWidth: true
                        }
                    }
                }
            }

            AbstractButton {
                id: address
                objectName: "trayPanelRowAddress"
                visible: row.values.address.length > 0
                Layout.alignment: Qt.AlignVCenter
                implicitHeight: 22
                leftPadding: 8
                rightPadding: 8
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                Accessible.name: row.values.addressHelp
                ToolTip.text: row.values.addressHelp
                ToolTip.visible: address.hovered
                ToolTip.delay: 600
                onClicked: row.actions?.openAddress(row.values.address)

                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(Theme.live.r, Theme.live.g, Theme.live.b, address.down ? 0.26 : 0.16)
                }
                contentItem: Row {
                    spacing: 3

                    Text {
                        objectName: "trayPanelRowAddressText"
                        text: row.values.addressText
                        textFormat: Text.PlainText
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        color: Theme.live
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: Symbols.glyph("arrow.up.right")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 9
                        color: Theme.live
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            ActionPill {
                objectName: "trayPanelRowPill"
                Layout.alignment: Qt.AlignVCenter
                shown: row.values.pillShown
                enabled: row.values.pillEnabled
                title: row.values.pillTitle
                symbol: row.values.pillSymbol
                stops: row.values.pillStops
                help: row.values.pillTitle + " " + row.values.name
                onClicked: row.actions?.toggle(row.values.id)
            }
        }
    }
}
