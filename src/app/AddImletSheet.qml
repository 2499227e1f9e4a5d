import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Imlet

// The add sheet: a folder, a file or a link goes in, is read, reviewed and
// added. Every rule is in AddImletSheetState; this lays the current step
// out and slides between steps.
Item {
    id: sheet
    objectName: "addImletSheet"

    required property RegistryStore store
    required property ContentViewState state
    property url initialURL
    signal done()

    readonly property AddImletSheetState sheetState: sheetState

    implicitWidth: 560
    implicitHeight: sheetState.sheetHeight
    Behavior on implicitHeight {
        enabled: !Theme.reduceMotion
        NumberAnimation {
            duration: 380
            easing.type: Easing.OutCubic
        }
    }
    clip: true

    AddImletSheetState {
        id: sheetState
        objectName: "addImletSheetState"
        store: sheet.store
        content: sheet.state
        onAdded: sheet.done()
        onStepChanged: sheet.showStep()
    }

    Component.onCompleted: {
        showStep()
        sheetState.appear(sheet.initialURL)
    }

    function close() {
        sheet.done()
    }
    function chooseFolder() {
        folderDialog.open()
    }
    function chooseFile() {
        fileDialog.open()
    }
    function chooseLaunchTarget() {
        if (String(sheetState.projectFolderURL()).length === 0)
            return
        launchDialog.currentFolder = sheetState.projectFolderURL()
        launchDialog.open()
    }
    function openChooseMenu(anchor: Item) {
        chooseMenu.popup(anchor, 0, anchor.height + 4)
    }

    // The step on screen; a change slides the new one in.
    property string shownStep: ""
    function showStep() {
        const next = sheetState.step
        if (next === shownStep && next !== "asked" && next !== "unavailable")
            return
        const files = {
            "drop": "AddSheetDropStep.qml",
            "reading": "AddSheetReadingStep.qml",
            "review": "AddSheetReviewStep.qml",
            "unclear": "AddSheetUnclearStep.qml",
            "linkEntry": "AddSheetLinkEntryStep.qml",
            "asked": "AddSheetToolStep.qml",
            "unavailable": "AddSheetToolStep.qml"
        }
        const properties = {
            "sheetState": sheetState,
            "objectName": next + "Step"
        }
        if (shownStep.length === 0)
            stack.push(files[next], properties, StackView.Immediate)
        else
            stack.replace(files[next], properties, Theme.reduceMotion ? StackView.Immediate : StackView.ReplaceTransition)
        shownStep = next
    }

    // What the steps ask of the sheet.
    Connections {
        target: stack.currentItem
        ignoreUnknownSignals: true
        function onCloseRequested() {
            sheet.close()
        }
        function onChooseRequested(anchor: Item) {
            sheet.openChooseMenu(anchor)
        }
        function onLaunchTargetRequested() {
            sheet.chooseLaunchTarget()
        }
    }

    Rectangle {
        anchors.fill: parent
        // Square, to cover the dialog's own frame entirely.
        color: Theme.windowBackground
    }

    StackView {
        id: stack
        anchors.fill: parent

        replaceEnter: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "x"
                    from: stack.width * 0.35
                    to: 0
                    duration: 380
                    easing.type: Easing.OutCubic
                }
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 380
                    easing.type: Easing.OutCubic
                }
            }
        }
        replaceExit: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "x"
                    from: 0
                    to: -stack.width * 0.35
                    duration: 380
                    easing.type: Easing.OutCubic
                }
                NumberAnimation {
                    property: "opacity"
                    from: 1
                    to: 0
                    duration: 380
                    easing.type: Easing.OutCubic
                }
            }
        }
    }

    Menu {
        id: chooseMenu
        objectName: "chooseMenu"
        MenuItem {
            text: "Folder…"
            onTriggered: sheet.chooseFolder()
        }
        MenuItem {
            text: "File…"
            onTriggered: sheet.chooseFile()
        }
    }

    FolderDialog {
        id: folderDialog
        title: "Choose a project folder or a file"
        acceptLabel: "Add"
        onAccepted: sheetState.loadURL(folderDialog.selectedFolder)
    }
    FileDialog {
        id: fileDialog
        title: "Choose a project folder or a file"
        acceptLabel: "Add"
        fileMode: FileDialog.OpenFile
        onAccepted: sheetState.loadURL(fileDialog.selectedFile)
    }
    FileDialog {
        id: launchDialog
        title: "Pick the start script (.command), a page to open, or the built app"
        acceptLabel: "Use This"
        fileMode: FileDialog.OpenFile
        onAccepted: sheetState.chooseLaunchTarget(launchDialog.selectedFile)
    }
}
