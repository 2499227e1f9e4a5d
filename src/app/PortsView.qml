pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// Every port something listens on, and what started it: the ports of imlets
// Imlet runs first, then those of every other process. It scans again every
// 3 seconds while it is on screen.
Item {
    id: view
    objectName: "portsView"

    required property RegistryStore store
    // Asks the window for an imlet's page.
    signal showImlet(string id)

    implicitWidth: 760
    implicitHeight: 520

    PortsModel {
        id: ports
        objectName: "portsModel"
        store: view.store
        active: view.visible
    }

    // A quiet button that shows one symbol.
    component SymbolButton: ToolButton {
        id: symbolButton
        property string symbol
        property string tip
        flat: true
        implicitWidth: 24
        implicitHeight: 24
        padding: 0
        ToolTip.visible: hovered && tip.length > 0
        ToolTip.text: tip
        ToolTip.delay: 500
        contentItem: Text {
            text: Symbols.glyph(symbolButton.symbol)
            font.family: Symbols.fontFamily
            font.pixelSize: 15
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // A small push button of a row.
    component RowButton: SecondaryButtonStyle {
        implicitHeight: 22
        leftPadding: 9
        rightPadding: 9
        font.pixelSize: 11
    }

    component Divider: Rectangle {
        implicitHeight: 1
        Layout.fillWidth: true
        color: Theme.secondaryText
        opacity: 0.22
    }

    component SectionHeader: RowLayout {
        id: header
        required property PortRowsModel section
        spacing: 6
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 8
        Text {
            text: header.section.title
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            objectName: "sectionCount"
            visible: text.length > 0
            text: header.section.countText
            font.pixelSize: 12
            color: Theme.secondaryText
            opacity: 0.7
        }
    }

    // The widths every row and the column headers share, so the columns line up.
    component PortTable: ColumnLayout {
        id: table
        required property PortRowsModel section
        spacing: 0
        Layout.fillWidth: true

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 8
            Repeater {
                model: [
                    { title: "Port", width: 58, fill: false },
                    { title: "Started by", width: 150, fill: true },
                    { title: "Process", width: 120, fill: false },
                    { title: "Folder", width: 200, fill: true },
                    { title: "", width: 128, fill: false }
                ]
                delegate: Text {
                    required property var modelData
                    required property int index
                    text: modelData.title
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    Layout.preferredWidth: modelData.width
                    Layout.minimumWidth: index === 1 ? 90 : (index === 3 ? 40 : modelData.width)
                    Layout.maximumWidth: index === 1 ? 200 : (modelData.fill ? Number.POSITIVE_INFINITY : modelData.width)
                    Layout.fillWidth: modelData.fill
                }
            }
        }
        Divider {}

        Repeater {
            model: table.section
            delegate: ColumnLayout {
                id: row
                objectName: "portRow"
                required property string listenerID
                required property string portText
                required property bool fromImlet
                required property string imletID
                required property string startedBy
                required property string showTooltip
                required property string iconPath
                required property string initial
                required property real hue
                required property string processText
                required property string folderText
                required property string openTooltip
                required property bool canAdd
                required property bool canQuit
                required property bool canStop
                spacing: 0
                Layout.fillWidth: true

                RowLayout {
                    spacing: 12
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 9
                    Layout.bottomMargin: 9

                    Text {
                        objectName: "portCell"
                        text: row.portText
                        font.family: Theme.mono.family
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.text
                        Layout.preferredWidth: 58
                        Layout.minimumWidth: 58
                        Layout.maximumWidth: 58
                        Layout.alignment: Qt.AlignVCenter
                    }

                    Item {
                        objectName: "startedByCell"
                        implicitHeight: Math.max(imletButton.implicitHeight, notFromImlet.implicitHeight)
                        Layout.preferredWidth: 150
                        Layout.minimumWidth: 90
                        Layout.maximumWidth: 200
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter

                        AbstractButton {
                            id: imletButton
                            objectName: "showImletButton"
                            visible: row.fromImlet
                            width: Math.min(parent.width, implicitWidth)
                            implicitWidth: implicitContentWidth
                            implicitHeight: implicitContentHeight
                            padding: 0
                            hoverEnabled: true
                            ToolTip.visible: hovered
                            ToolTip.text: row.showTooltip
                            ToolTip.delay: 500
                            Accessible.name: row.showTooltip
                            onClicked: view.showImlet(row.imletID)
                            contentItem: RowLayout {
                                spacing: 8
                                ProjectIcon {
                                    size: 22
                                    cornerRadius: 6
                                    iconPath: row.iconPath
                                    initial: row.initial
                                    hue: row.hue
                                }
                                Text {
                                    text: row.startedBy
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    color: Theme.text
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    Layout.fillWidth: true
                                }
                            }
                            background: Item {}
                        }
                        Text {
                            id: notFromImlet
                            visible: !row.fromImlet
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            text: row.startedBy
                            font.pixelSize: 12
                            color: Theme.secondaryText
                            elide: Text.ElideRight
                        }
                    }

                    Text {
                        objectName: "processCell"
                        text: row.processText
                        textFormat: Text.PlainText
                        font.family: Theme.mono.family
                        font.pixelSize: 11
                        color: Theme.secondaryText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        Layout.preferredWidth: 120
                        Layout.minimumWidth: 120
                        Layout.maximumWidth: 120
                        Layout.alignment: Qt.AlignVCenter
                    }

                    Text {
                        objectName: "folderCell"
                        text: row.folderText
                        textFormat: Text.PlainText
                        font.family: Theme.mono.family
                        font.pixelSize: 11
                        color: Theme.secondaryText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        Layout.preferredWidth: 200
                        Layout.minimumWidth: 40
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                    }

                    RowLayout {
                        spacing: 6
                        Layout.preferredWidth: 128
                        Layout.minimumWidth: 128
                        Layout.maximumWidth: 128
                        Layout.alignment: Qt.AlignVCenter
                        layoutDirection: Qt.RightToLeft

                        // Right to left: the last button of the row comes first.
                        RowButton {
                            objectName: "stopButton"
                            visible: row.canStop
                            text: "Stop"
                            onClicked: ports.stop(row.listenerID)
                        }
                        RowButton {
                            objectName: "quitButton"
                            visible: row.canQuit
                            text: "Quit…"
                            onClicked: ports.askQuit(row.listenerID)
                        }
                        SymbolButton {
                            objectName: "addButton"
                            visible: row.canAdd
                            symbol: "plus"
                            tip: "Add this folder as an imlet"
                            Accessible.name: "Add as imlet"
                            onClicked: ports.add(row.listenerID)
                        }
                        SymbolButton {
                            objectName: "copyButton"
                            symbol: "doc.on.doc"
                            tip: "Copy address"
                            Accessible.name: "Copy address"
                            onClicked: ports.copyAddress(row.listenerID)
                        }
                        SymbolButton {
                            objectName: "openButton"
                            symbol: "arrow.up.right"
                            tip: row.openTooltip
                            Accessible.name: "Open in browser"
                            onClicked: ports.open(row.listenerID)
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
                Divider {
                    opacity: 0.22 * 0.6
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Layout.leftMargin: 34
            Layout.rightMargin: 34
            Layout.topMargin: 32
            Layout.bottomMargin: 18

            Text {
                text: "Ports"
                font.pixelSize: 26
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                text: "Everything listening on this computer right now, and what started it."
                font.pixelSize: 12
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        ScrollView {
            id: scroll
            objectName: "portsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 0

                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 34
                    Layout.rightMargin: 34
                    Layout.bottomMargin: 34

                    SectionHeader {
                        objectName: "imletSectionHeader"
                        section: ports.imletPorts
                    }
                    PortTable {
                        objectName: "imletTable"
                        visible: ports.imletPorts.count > 0
                        section: ports.imletPorts
                    }
                    Text {
                        objectName: "imletEmptyText"
                        visible: ports.imletPorts.count === 0
                        text: ports.imletPorts.emptyText
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.topMargin: -2
                    }

                    SectionHeader {
                        objectName: "otherSectionHeader"
                        section: ports.otherPorts
                        Layout.topMargin: 22
                    }
                    PortTable {
                        objectName: "otherTable"
                        visible: ports.otherPorts.count > 0
                        section: ports.otherPorts
                    }
                    Text {
                        objectName: "otherEmptyText"
                        visible: ports.otherPorts.count === 0
                        text: ports.otherPorts.emptyText
                        font.pixelSize: 12
                        color: Theme.secondaryText
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                    }
                }
            }
        }
    }

    Connections {
        target: ports
        function onQuitTargetChanged() {
            if (ports.hasQuitTarget)
                quitConfirmation.open()
            else
                quitConfirmation.close()
        }
    }

    Dialog {
        id: quitConfirmation
        objectName: "quitConfirmation"
        anchors.centerIn: parent
        modal: true
        title: ports.quitTitle
        width: Math.min(view.width - 48, 420)
        // However the question goes away, no target stays.
        onClosed: ports.cancelQuit()
        contentItem: Label {
            text: ports.quitMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "cancelQuit"
                text: "Cancel"
                DialogButtonBox.buttonRole: Dialog.RejectRole
            }
            Button {
                objectName: "confirmQuit"
                text: "Quit Process"
                palette.buttonText: "#c62828"
                DialogButtonBox.buttonRole: Dialog.DestructiveRole
                onClicked: ports.confirmQuit()
            }
        }
    }
}
