pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The overview's status tiles in a row or a column, and under them the
// warning that another program holds the port the imlet will ask for. The
// port tile opens the port editor under itself, also when the page's menu
// asks for it.
ColumnLayout {
    id: area

    required property ProjectPageModel page
    required property ProjectDetailState pageState
    required property RegistryStore store
    // Tiles above one another, beside the preview.
    property bool vertical: false

    readonly property var texts: page?.tileTexts ?? ({})

    spacing: 8

    // Holds the application's ordinary face.
    TextMetrics {
        id: plainFace
    }

    GridLayout {
        objectName: "statusTileGrid"
        flow: area.vertical ? GridLayout.TopToBottom : GridLayout.LeftToRight
        rows: area.vertical ? -1 : 1
        columns: area.vertical ? 1 : -1
        rowSpacing: 8
        columnSpacing: 8
        Layout.fillWidth: true

        StatTile {
            objectName: "statusTile"
            title: "Status"
            visible: area.texts["Status"] !== undefined
            Layout.fillWidth: true

            RowLayout {
                spacing: 6

                StatusDot {
                    size: 7
                    runState: area.page?.runState ?? 0
                }
                Text {
                    objectName: "statusTileText"
                    text: area.texts["Status"] ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.text
                    maximumLineCount: 1
                }
            }
        }

        StatTile {
            id: portTile
            objectName: "portTile"
            title: "Port"
            visible: area.texts["Port"] !== undefined
            Layout.fillWidth: true
            Accessible.role: Accessible.Button
            Accessible.name: "Port, " + (area.texts["Port"] ?? "")

            RowLayout {
                spacing: 6

                Text {
                    objectName: "portTileText"
                    text: area.texts["Port"] ?? ""
                    textFormat: Text.PlainText
                    font.family: Theme.mono.family
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.text
                    maximumLineCount: 1
                }
                Text {
                    text: Symbols.glyph("pencil")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 9
                    color: Theme.tertiaryText
                }
            }

            HoverHandler {
                id: portHover
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: {
                    if (area.pageState)
                        area.pageState.showingPort = true
                }
            }
            ToolTip.visible: portHover.hovered
            ToolTip.text: "Change port"
            ToolTip.delay: 600

            PortEditorPopup {
                id: portEditor
                objectName: "portEditorPopup"
                store: area.store
                imletId: area.pageState?.projectID ?? ""
                y: portTile.height + 6
                onClosed: {
                    if (area.pageState)
                        area.pageState.showingPort = false
                }
            }
        }

        Repeater {
            model: [
                { title: "Type", name: "tileType" },
                { title: "Last opened", name: "tileLastOpened" },
                { title: "Added", name: "tileAdded" },
                { title: "Branch", name: "tileBranch" },
                { title: "Process", name: "tileProcess" }
            ]

            delegate: StatTile {
                id: textTile
                required property var modelData
                readonly property string key: modelData.title
                objectName: modelData.name
                title: key
                visible: area.texts[key] !== undefined
                Layout.fillWidth: true

                Text {
                    objectName: "tileText"
                    width: Math.min(implicitWidth, parent ? parent.width : implicitWidth)
                    text: area.texts[textTile.key] ?? ""
                    textFormat: Text.PlainText
                    font.family: textTile.key === "Branch" || textTile.key === "Process"
                                 ? Theme.mono.family : plainFace.font.family
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.text
                    maximumLineCount: 1
                    elide: textTile.key === "Type" || textTile.key === "Branch"
                           ? Text.ElideMiddle : Text.ElideRight
                }
            }
        }
    }

    RowLayout {
        objectName: "portClashLine"
        visible: area.page?.clashShown ?? false
        spacing: 6
        Layout.fillWidth: true

        Text {
            text: Symbols.glyph("exclamationmark.circle.fill")
            font.family: Symbols.fontFamily
            font.pixelSize: 12
            color: Theme.busy
        }
        Text {
            objectName: "portClashText"
            text: area.page?.clashText ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryText
            maximumLineCount: 1
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
        }
        LinkButtonStyle {
            objectName: "portClashReview"
            text: "Review…"
            font.pixelSize: 12
            onClicked: area.page?.reviewPortClash()
        }
    }

    function syncPortEditor() {
        const wanted = area.pageState?.showingPort ?? false
        if (wanted && portTile.visible && !portEditor.opened)
            portEditor.open()
        else if (!wanted && portEditor.opened)
            portEditor.close()
    }
    Connections {
        target: area.pageState
        function onShowingPortChanged() {
            area.syncPortEditor()
        }
    }
    Component.onCompleted: syncPortEditor()
}
