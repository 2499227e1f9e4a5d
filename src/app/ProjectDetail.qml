import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One imlet's page: a header with its icon, name, favourite star, source and
// last update; the tab bar; and the selected tab below. The rules live in
// ProjectDetailState; the window makes a new page for every imlet it shows.
Pane {
    id: detail
    objectName: "projectDetail"

    required property RegistryStore store
    required property ContentViewState state
    // The imlet this page is for; it does not change in the page's life.
    property string projectID
    property bool showOutput: false

    readonly property ProjectDetailState pageState: pageState

    padding: 0
    background: Rectangle {
        color: Theme.windowBackground
    }

    ProjectDetailState {
        id: pageState
        objectName: "projectDetailState"
        store: detail.store
        projectID: detail.projectID
        showOutput: detail.showOutput
    }

    // The output pane is made on the first visit to its tab and kept.
    property bool outputOpened: false

    Component.onCompleted: {
        pageState.appeared()
        outputOpened = pageState.content === "output"
    }
    Connections {
        target: pageState
        function onContentChanged() {
            if (pageState.content === "output")
                detail.outputOpened = true
        }
    }
    onVisibleChanged: {
        if (visible)
            pageState.appeared()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header.
        RowLayout {
            objectName: "projectDetailHeader"
            spacing: 16
            Layout.fillWidth: true
            Layout.leftMargin: 36
            Layout.rightMargin: 36
            Layout.topMargin: 17
            Layout.bottomMargin: 16

            Item {
                implicitWidth: 54
                implicitHeight: 54
                Layout.alignment: Qt.AlignTop

                ProjectIcon {
                    anchors.fill: parent
                    size: 54
                    cornerRadius: 14
                    iconPath: pageState.iconPath
                    initial: pageState.initial
                    hue: pageState.hue
                }
                // The run's dot on a ring of the window's colour, over the
                // icon's top-trailing corner.
                Rectangle {
                    objectName: "projectDetailIconDot"
                    visible: pageState.iconDotShown
                    width: 17
                    height: 17
                    radius: 8.5
                    x: parent.width - width + 5
                    y: -5
                    color: Theme.windowBackground

                    StatusDot {
                        anchors.centerIn: parent
                        size: 12
                        runState: pageState.runState
                    }
                }
            }

            ColumnLayout {
                spacing: 5
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop

                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true

                    Label {
                        objectName: "projectDetailName"
                        text: pageState.name
                        textFormat: Text.PlainText
                        font.pixelSize: 26
                        font.weight: Font.DemiBold
                        color: Theme.text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        // A little over the text's own width: at exactly that width the last
                        // letter can wrap onto a line of its own.
                        Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignBaseline
                    }
                    AbstractButton {
                        id: star
                        objectName: "projectDetailFavorite"
                        implicitWidth: 24
                        implicitHeight: 24
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        Accessible.name: pageState.favoriteHelp
                        ToolTip.text: pageState.favoriteHelp
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onClicked: pageState.toggleFavorite()

                        contentItem: Text {
                            text: pageState.isFavorite ? Symbols.glyph("star.fill") : Symbols.glyph("star")
                            font.family: Symbols.fontFamily
                            font.pixelSize: 15
                            font.weight: Font.Medium
                            color: pageState.isFavorite ? Theme.yellow : Theme.secondaryText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Item {}
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }

                RowLayout {
                    spacing: 5

                    Label {
                        objectName: "projectDetailSource"
                        text: pageState.source
                        textFormat: Text.PlainText
                        visible: text.length > 0
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                    Label {
                        text: "•"
                        visible: pageState.source.length > 0
                        font.pixelSize: 11
                        color: Theme.tertiaryText
                    }
                    Label {
                        objectName: "projectDetailUpdated"
                        text: pageState.updatedText
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                    }
                }
            }
        }

        // Tab bar.
        RowLayout {
            objectName: "projectDetailTabs"
            spacing: 4
            Layout.leftMargin: 36
            Layout.rightMargin: 36

            DetailTabButton {
                objectName: "overviewTab"
                title: "Overview"
                isSelected: pageState.tab === DetailTab.overview
                onTriggered: pageState.tab = DetailTab.overview
            }
            DetailTabButton {
                objectName: "outputTab"
                title: "Output"
                isSelected: pageState.tab === DetailTab.output
                dotState: pageState.outputDotState
                isEnabled: pageState.outputEnabled
                disabledHelp: "Nothing to run"
                onTriggered: pageState.tab = DetailTab.output
            }
            DetailTabButton {
                objectName: "sessionsTab"
                title: "Sessions"
                count: pageState.sessionCount
                isSelected: pageState.tab === DetailTab.sessions
                isEnabled: pageState.sessionsEnabled
                disabledHelp: "No sessions yet"
                onTriggered: pageState.tab = DetailTab.sessions
            }
        }

        // The selected tab.
        StackLayout {
            objectName: "projectDetailContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: pageState.content === "output" ? 1 : (pageState.content === "sessions" ? 2 : 0)

            ProjectDetailOverview {
                objectName: "projectDetailOverview"
                pageState: detail.pageState
                store: detail.store
                onEditRequested: detail.state.edit(pageState.projectID)
                onEditFieldRequested: (field) => detail.state.edit(pageState.projectID, field)
                onDeleteRequested: detail.state.requestRemove(pageState.projectID)
                onShareRequested: detail.state.share(pageState.projectID)
            }

            // Made when the tab is first chosen, then kept with its place
            // in the output.
            Item {
                Loader {
                    id: output
                    objectName: "projectDetailOutput"
                    active: detail.outputOpened
                    anchors.fill: parent
                    anchors.leftMargin: 36
                    anchors.rightMargin: 36
                    anchors.topMargin: 14
                    anchors.bottomMargin: 24
                    sourceComponent: OutputPane {}
                    onLoaded: {
                        const pane = output.item
                        pane.store = Qt.binding(() => detail.store)
                        pane.project = Qt.binding(() => pageState.project)
                        pane.run = Qt.binding(() => pageState.run)
                        pane.sendErrorTitle = Qt.binding(() => pageState.sendErrorTitle)
                    }
                }
            }

            // Made afresh each time the tab is chosen, so it starts with
            // nothing selected.
            Item {
                Loader {
                    id: sessions
                    objectName: "projectDetailSessions"
                    active: pageState.content === "sessions"
                    anchors.fill: parent
                    anchors.leftMargin: 36
                    anchors.rightMargin: 36
                    anchors.topMargin: 18
                    Component.onCompleted: sessions.setSource("SessionsTab.qml", {
                                                                  store: detail.store,
                                                                  state: detail.state,
                                                                  projectID: detail.projectID
                                                              })
                }
            }
        }
    }
}
