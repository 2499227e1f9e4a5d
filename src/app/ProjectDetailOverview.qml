pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The Overview tab of an imlet's page: the banners that need the user, the
// description, the action bar, then the details (preview, status tiles,
// where the imlet lives, its latest session). The column follows its own
// measured width; the rules live in ProjectPageModel.
ScrollView {
    id: overview

    required property ProjectDetailState pageState
    required property RegistryStore store

    readonly property ProjectPageModel page: pageModel
    // The action bar's level on screen: 0 to 3 in a row, 4 for the wrapped
    // most compact one.
    readonly property int barChoice: barHost.choice

    // What only the window can do for the page.
    signal editRequested()
    signal editFieldRequested(string field)
    signal deleteRequested()
    signal shareRequested()

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

    ProjectPageModel {
        id: pageModel
        objectName: "projectPageModel"
        pageState: overview.pageState
        pageWidth: Math.max(0, overview.availableWidth - 72)
        active: overview.visible
    }

    Item {
        width: overview.availableWidth
        implicitHeight: column.implicitHeight + 25 + 36

        ColumnLayout {
            id: column
            objectName: "overviewColumn"
            x: 36
            y: 25
            width: Math.max(0, Math.min(overview.availableWidth - 72, pageModel.columnMaxWidth))
            spacing: 25

            OverviewBanner {
                objectName: "folderMissingBanner"
                visible: pageModel.folderMissing
                symbol: "exclamationmark.triangle.fill"
                symbolColor: Theme.busy
                title: "Folder missing"
                explanation: pageModel.folderMissingText
                fill: Theme.busy
                fillOpacity: 0.1

                SecondaryButtonStyle {
                    objectName: "relinkButton"
                    text: "Relink…"
                    onClicked: pageModel.relink()
                }
            }

            OverviewBanner {
                objectName: "outsideRunBanner"
                visible: pageModel.outsideShown
                symbol: "terminal"
                title: "Running outside Imlet"
                explanation: pageModel.outsideText
                fillOpacity: 0.35

                SecondaryButtonStyle {
                    objectName: "outsideOpen"
                    text: "Open"
                    onClicked: pageModel.openOutside()
                }
                SecondaryButtonStyle {
                    objectName: "outsideStop"
                    text: "Stop It"
                    onClicked: pageModel.stopOutside(false)
                }
                SecondaryButtonStyle {
                    objectName: "outsideRunHere"
                    text: "Run in Imlet"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Stop this copy and start it in Imlet, so you get its output, Stop and the port checks"
                    onClicked: pageModel.stopOutside(true)
                }
            }

            OverviewBanner {
                objectName: "failureBanner"
                visible: pageModel.failureShown
                symbol: "xmark.octagon.fill"
                symbolColor: Theme.failure
                title: "The last run stopped with an error"
                explanation: pageModel.failureReason
                monoExplanation: true
                fill: Theme.failure
                fillOpacity: 0.1
                hasBelow: pageModel.envHint.length > 0
                below: [
                    RowLayout {
                        objectName: "envHint"
                        visible: pageModel.envHint.length > 0
                        spacing: 4
                        Layout.topMargin: 3

                        Text {
                            text: Symbols.glyph("key")
                            font.family: Symbols.fontFamily
                            font.pixelSize: 11
                            color: Theme.busy
                        }
                        Text {
                            objectName: "envHintText"
                            text: pageModel.envHint
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.busy

                            HoverHandler {
                                id: envHover
                            }
                            ToolTip.visible: envHover.hovered
                            ToolTip.delay: 600
                            ToolTip.text: pageModel.envHelp
                        }
                    }
                ]

                SecondaryButtonStyle {
                    objectName: "showOutputButton"
                    text: "Show Output"
                    onClicked: pageModel.showOutput()
                }
                SendErrorButton {
                    objectName: "failureSendError"
                    visible: pageModel.sendErrorShown
                    store: overview.store
                    imletID: overview.pageState?.projectID ?? ""
                    title: overview.pageState?.sendErrorTitle ?? ""
                    canResume: pageModel.canResume
                    boxed: true
                }
            }

            // The description.
            RowLayout {
                objectName: "overviewDescription"
                visible: pageModel.summary.length > 0
                spacing: 6
                Layout.maximumWidth: 650
                Layout.fillWidth: true

                TextMetrics {
                    id: oneLine
                    font: summaryText.font
                    text: pageModel.summary
                    elide: Text.ElideRight
                    elideWidth: Math.max(summaryText.width, 1)
                }
                TextEdit {
                    id: summaryText
                    objectName: "overviewSummary"
                    text: pageModel.descriptionCollapsed ? oneLine.elidedText : pageModel.summary
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: pageModel.descriptionCollapsed ? TextEdit.NoWrap : TextEdit.Wrap
                    font.pixelSize: 14
                    color: Theme.text
                    selectionColor: Theme.accent
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBaseline
                }
                LinkButtonStyle {
                    objectName: "moreButton"
                    visible: pageModel.showsMoreButton
                    text: pageModel.showFullDescription ? "Less" : "More"
                    Layout.alignment: Qt.AlignBaseline
                    onClicked: pageModel.toggleDescription()
                }
            }
            AbstractButton {
                objectName: "addDescription"
                visible: pageModel.summary.length === 0
                hoverEnabled: true
                padding: 0
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Say what this imlet is"
                onClicked: overview.editFieldRequested("description")
                contentItem: Text {
                    text: "Add a description…"
                    font.pixelSize: 14
                    color: Theme.secondaryText
                }
                background: Item {}
            }

            // The action bar: the widest level whose one row fits, else the
            // most compact one wrapped over rows. Every candidate is made, so
            // each reports the width it would take.
            Item {
                id: barHost
                objectName: "actionBarHost"

                property int choice: 4

                function choose() {
                    for (let level = 0; level < 4; ++level) {
                        const candidate = candidates.itemAt(level)
                        if (candidate && candidate.implicitWidth <= barHost.width) {
                            barHost.choice = level
                            return
                        }
                    }
                    barHost.choice = 4
                }

                Layout.fillWidth: true
                implicitHeight: candidates.count === 5 && candidates.itemAt(choice) ? candidates.itemAt(choice).implicitHeight : 0
                onWidthChanged: choose()

                Repeater {
                    id: candidates
                    model: 5

                    delegate: ActionBar {
                        required property int index
                        objectName: "actionBar" + index
                        pageState: overview.pageState
                        store: overview.store
                        level: Math.min(index, 3)
                        wraps: index === 4
                        visible: index === barHost.choice
                        // Only the bar on screen answers Ctrl+Return and
                        // opens the phone popover.
                        active: index === barHost.choice
                        width: wraps ? barHost.width : implicitWidth
                        onImplicitWidthChanged: barHost.choose()
                        onLaunchRequested: overview.pageState.launch()
                        onOpenURLRequested: (address) => pageModel.openURL(address)
                        onRevealRequested: overview.pageState.revealInFiles()
                        onRevealLogRequested: overview.pageState.revealLog()
                        onShortcutRequested: pageModel.addToAppMenu()
                        onEditRequested: overview.editRequested()
                        onEditFieldRequested: (field) => overview.editFieldRequested(field)
                        onDeleteRequested: overview.deleteRequested()
                        onShareRequested: overview.shareRequested()
                    }
                    onItemAdded: barHost.choose()
                }
            }

            Rectangle {
                implicitHeight: 1
                Layout.fillWidth: true
                color: Theme.tertiaryText
                opacity: 0.6
            }

            // The details: one column, or on a wide page the main column and
            // the session beside it.
            GridLayout {
                objectName: "overviewDetails"
                columns: pageModel.wide ? 2 : 1
                columnSpacing: 18
                rowSpacing: 14
                Layout.fillWidth: true

                ColumnLayout {
                    objectName: "overviewMainColumn"
                    spacing: 14
                    Layout.fillWidth: true
                    Layout.maximumWidth: pageModel.wide ? 680 : -1
                    Layout.alignment: Qt.AlignTop

                    GridLayout {
                        objectName: "previewAndTiles"
                        visible: pageModel.showsPreview || pageModel.showsTiles
                        columns: pageModel.showsPreview && !pageModel.narrow ? 2 : 1
                        columnSpacing: 14
                        rowSpacing: 10
                        Layout.fillWidth: true

                        ImletPreview {
                            objectName: "overviewImletPreview"
                            store: overview.store
                            project: overview.pageState?.project
                            isRunning: overview.pageState?.isRunning ?? false
                            address: pageModel.previewAddress
                            visible: pageModel.showsPreview && pageModel.previewKind === "app"
                            Layout.alignment: Qt.AlignTop
                        }
                        LinkPagePreview {
                            objectName: "overviewLinkPreview"
                            project: overview.pageState?.project
                            visible: pageModel.showsPreview && pageModel.previewKind === "link"
                            Layout.alignment: Qt.AlignTop
                        }
                        DocumentPreview {
                            objectName: "overviewDocumentPreview"
                            project: overview.pageState?.project
                            maxSize: Qt.size(340, 220)
                            visible: pageModel.showsPreview && pageModel.previewKind === "document"
                            Layout.alignment: Qt.AlignTop
                        }
                        StatusTiles {
                            objectName: "statusTiles"
                            page: pageModel
                            pageState: overview.pageState
                            store: overview.store
                            visible: pageModel.showsTiles
                            vertical: pageModel.showsPreview && !pageModel.narrow
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                        }
                    }

                    OverviewInfoCard {
                        objectName: "overviewInfoCard"
                        page: pageModel
                    }

                    // Who looks at the shared imlet and what they wrote;
                    // there only while someone has or had a look.
                    ActivityCard {
                        id: activityCard
                        store: overview.store
                        imletID: overview.pageState?.projectID ?? ""
                        imletName: overview.pageState?.name ?? ""
                        sendTitle: overview.pageState?.sendNotesTitle ?? ""
                        canResume: overview.pageState?.canResume ?? false
                        visible: activityCard.shown
                        Layout.fillWidth: true
                        // Everyone with access is in the share sheet.
                        onShowAllRequested: overview.shareRequested()
                    }

                    OverviewSessionCard {
                        objectName: "overviewSessionCard"
                        page: pageModel
                        visible: pageModel.hasSessionCard && !pageModel.wide
                    }
                }

                ColumnLayout {
                    objectName: "overviewSideColumn"
                    visible: pageModel.wide
                    spacing: 14
                    Layout.preferredWidth: 360
                    Layout.maximumWidth: 360
                    Layout.alignment: Qt.AlignTop

                    OverviewSessionCard {
                        objectName: "overviewSideSessionCard"
                        page: pageModel
                        visible: pageModel.hasSessionCard
                    }
                }
            }
        }
    }
}
