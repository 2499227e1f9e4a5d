import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Shapes
import Imlet

// The project editor: one imlet's name, description, icon, how it opens,
// its project folder, its preview picture and its chat session, edited on a
// copy that only "Save Imlet" hands to the store. Every rule is in
// ProjectEditorModel; this lays it out.
Item {
    id: sheet

    required property RegistryStore store
    property ContentViewState state
    signal done()

    readonly property ProjectEditorModel editor: editor
    property bool iconTargeted: false
    property bool showsAdvanced: false

    implicitWidth: 560
    implicitHeight: 600

    ProjectEditorModel {
        id: editor
        objectName: "projectEditorModel"
        store: sheet.store
    }

    // The imlet is taken once: the sheet keeps editing it while it closes.
    Component.onCompleted: {
        const project = sheet.state ? sheet.state.presentedProject : undefined
        editor.imletId = project ? project.id : ""
        focusTimer.start()
    }

    function save() {
        if (editor.save())
            sheet.done()
    }
    function moveScript() {
        // The sheet goes first, and its unsaved edits with it.
        sheet.done()
        editor.moveScriptIntoImlet()
    }

    Timer {
        id: focusTimer
        interval: 300
        onTriggered: {
            const field = sheet.state ? sheet.state.editFocus : ""
            if (field === "description")
                descriptionField.forceActiveFocus()
            else if (field === "preview" && previewSection.visible)
                form.centre(previewSection)
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: editor.canSave && !descriptionField.activeFocus
        onActivated: sheet.save()
    }

    FileDialog {
        id: iconDialog
        title: "Choose an icon"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.svg *.ico *.icns)"]
        onAccepted: editor.chooseIcon(iconDialog.selectedFile)
    }
    FileDialog {
        id: targetFileDialog
        title: "Choose what the imlet opens"
        fileMode: FileDialog.OpenFile
        currentFolder: editor.chooserFolder
        onAccepted: editor.chooseTarget(targetFileDialog.selectedFile)
    }
    FolderDialog {
        id: targetFolderDialog
        title: "Choose the folder to open"
        currentFolder: editor.chooserFolder
        onAccepted: editor.chooseTarget(targetFolderDialog.selectedFolder)
    }
    FolderDialog {
        id: projectFolderDialog
        title: "Choose the project folder"
        onAccepted: editor.chooseProjectFolder(projectFolderDialog.selectedFolder)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header: the icon, which takes a dropped or chosen picture, and the title.
        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 22
            Layout.bottomMargin: 8

            Item {
                id: iconBox
                objectName: "editorIcon"
                implicitWidth: 64
                implicitHeight: 64
                scale: sheet.iconTargeted ? 1.06 : 1
                Behavior on scale {
                    enabled: !Theme.reduceMotion
                    NumberAnimation {
                        duration: 150
                        easing.type: Easing.OutQuad
                    }
                }

                Rectangle {
                    y: 3
                    width: 64
                    height: 64
                    radius: 14.4
                    color: Qt.rgba(0, 0, 0, 0.2)
                    opacity: 0.5
                }
                ProjectIcon {
                    size: 64
                    cornerRadius: 14.4
                    iconPath: editor.iconPath
                    initial: editor.iconInitial
                    hue: editor.iconHue
                }
                // Drawn inside the icon's edge, dashed, while a drag hovers.
                Shape {
                    objectName: "iconDropOutline"
                    x: 1
                    y: 1
                    width: 62
                    height: 62
                    opacity: sheet.iconTargeted ? 1 : 0
                    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                    layer.samples: 4
                    Behavior on opacity {
                        enabled: !Theme.reduceMotion
                        NumberAnimation {
                            duration: 150
                            easing.type: Easing.OutQuad
                        }
                    }
                    RoundedSquarePath {
                        side: 62
                        radius: 13.4
                        fillColor: "transparent"
                        strokeWidth: 2
                        strokeColor: Theme.accent
                        strokeStyle: ShapePath.DashLine
                        // In stroke widths: 5 points on, 3 off.
                        dashPattern: [2.5, 1.5]
                    }
                }
                MouseArea {
                    id: iconClick
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: iconDialog.open()
                }
                ToolTip.visible: iconClick.containsMouse
                ToolTip.delay: 600
                ToolTip.text: "Drop an image here, or click to choose one"
                DropArea {
                    anchors.fill: parent
                    keys: ["text/uri-list"]
                    onContainsDragChanged: sheet.iconTargeted = containsDrag
                    onDropped: drop => {
                        if (drop.urls.length === 0)
                            return
                        editor.dropIcon(drop.urls)
                        drop.accept()
                    }
                }
            }
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Label {
                    text: "Edit imlet"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                RowLayout {
                    spacing: 8
                    Label {
                        text: "Drop an image on the icon to change it"
                        font.pixelSize: 12
                        color: Theme.secondaryText
                    }
                    LinkButtonStyle {
                        objectName: "removeIconButton"
                        visible: editor.hasIcon
                        text: "Remove icon"
                        onClicked: editor.removeIcon()
                    }
                }
            }
        }

        Flickable {
            id: form
            objectName: "editorForm"
            clip: true
            contentWidth: width
            contentHeight: rows.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Brings `item` to the middle of the form, as far as the form reaches.
            function centre(item: Item) {
                const y = item.mapToItem(rows, 0, 0).y + rows.y + item.height / 2 - height / 2
                scrollTo.to = Math.max(0, Math.min(y, contentHeight - height))
                scrollTo.start()
            }
            NumberAnimation {
                id: scrollTo
                target: form
                property: "contentY"
                duration: 250
                easing.type: Easing.OutQuad
            }

            ColumnLayout {
                id: rows
                x: 24
                y: 8
                width: form.width - 48
                spacing: 14

                EditorSection {
                    GridLayout {
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 10
                        Layout.fillWidth: true

                        EditorRowLabel {
                            text: "Name"
                        }
                        TextField {
                            id: nameField
                            objectName: "nameField"
                            text: editor.name
                            font.pixelSize: 13
                            color: Theme.text
                            selectionColor: Theme.accent
                            selectedTextColor: "white"
                            background: AddSheetFieldFrame {
                                focused: nameField.activeFocus
                            }
                            Layout.fillWidth: true
                            onTextEdited: editor.name = text
                        }

                        EditorRowLabel {
                            text: "Description"
                            Layout.alignment: Qt.AlignRight | Qt.AlignTop
                            Layout.topMargin: 6
                        }
                        TextArea {
                            id: descriptionField
                            objectName: "descriptionField"
                            text: editor.summary
                            textFormat: TextEdit.PlainText
                            placeholderText: "What it does, in a sentence"
                            font.pixelSize: 13
                            wrapMode: TextEdit.Wrap
                            color: Theme.text
                            placeholderTextColor: Theme.secondaryText
                            selectionColor: Theme.accent
                            selectedTextColor: "white"
                            background: AddSheetFieldFrame {
                                focused: descriptionField.activeFocus
                            }
                            Layout.fillWidth: true
                            Layout.minimumHeight: 2 * descriptionMetrics.height + topPadding + bottomPadding
                            Layout.maximumHeight: 4 * descriptionMetrics.height + topPadding + bottomPadding
                            onTextChanged: if (activeFocus) editor.summary = text
                            FontMetrics {
                                id: descriptionMetrics
                                font: descriptionField.font
                            }
                        }

                        EditorRowLabel {
                            text: "Made with"
                        }
                        ComboBox {
                            objectName: "madeWithPicker"
                            model: editor.madeWithOptions
                            currentIndex: editor.sourceIndex
                            displayText: currentIndex < 0 ? "" : currentText
                            font.pixelSize: 12
                            implicitHeight: 28
                            Layout.preferredWidth: 200
                            onActivated: index => editor.source = editor.madeWithOptions[index]
                        }

                        EditorRowLabel {
                            text: "Favorite"
                        }
                        Switch {
                            objectName: "favoriteSwitch"
                            checked: editor.isFavorite
                            onToggled: editor.isFavorite = checked
                        }
                    }
                }

                EditorSection {
                    title: "How it opens"
                    GridLayout {
                        columns: 2
                        columnSpacing: 12
                        rowSpacing: 10
                        Layout.fillWidth: true

                        EditorRowLabel {
                            text: "Opens with"
                        }
                        ComboBox {
                            objectName: "kindPicker"
                            model: editor.kindTitles
                            currentIndex: editor.kindIndex
                            font.pixelSize: 12
                            implicitHeight: 28
                            Layout.preferredWidth: 200
                            onActivated: index => editor.kindIndex = index
                        }

                        EditorRowLabel {
                            visible: editor.targetTitle.length > 0
                            text: editor.targetTitle
                        }
                        PathField {
                            objectName: "targetPathField"
                            visible: editor.targetIsPath
                            path: editor.target
                            placeholder: editor.targetPlaceholder
                            Layout.fillWidth: true
                            onEdited: path => editor.target = path
                            onChooseRequested: editor.targetChoosesFolder ? targetFolderDialog.open()
                                                                          : targetFileDialog.open()
                        }
                        TextField {
                            id: linkField
                            objectName: "linkField"
                            visible: editor.launchKind === "url"
                            text: editor.target
                            placeholderText: "https://…"
                            font.pixelSize: 12
                            color: Theme.text
                            placeholderTextColor: Theme.secondaryText
                            selectionColor: Theme.accent
                            selectedTextColor: "white"
                            background: AddSheetFieldFrame {
                                focused: linkField.activeFocus
                            }
                            Layout.fillWidth: true
                            onTextEdited: editor.target = text
                        }

                        Item {
                            visible: editor.scriptNote.length > 0
                            implicitWidth: 1
                        }
                        RowLayout {
                            objectName: "scriptNote"
                            visible: editor.scriptNote.length > 0
                            spacing: 8
                            Layout.fillWidth: true
                            Label {
                                text: editor.scriptNote === "kept" ? "Kept in Imlet, so the project folder stays clean."
                                                                   : "This script is in the project folder."
                                font.pixelSize: 11
                                color: Theme.secondaryText
                                Layout.fillWidth: true
                            }
                            SecondaryButtonStyle {
                                objectName: "moveScriptButton"
                                visible: editor.scriptNote === "move"
                                text: "Move into Imlet"
                                implicitHeight: 24
                                onClicked: sheet.moveScript()
                            }
                        }

                        EditorRowLabel {
                            text: "Project folder"
                        }
                        PathField {
                            objectName: "projectPathField"
                            path: editor.projectPath
                            placeholder: "Choose the project folder"
                            Layout.fillWidth: true
                            onEdited: path => editor.projectPath = path
                            onChooseRequested: projectFolderDialog.open()
                        }
                    }
                }

                EditorSection {
                    id: previewSection
                    objectName: "previewSection"
                    visible: editor.showsPreview
                    title: "Preview"
                    RowLayout {
                        spacing: 12
                        Layout.fillWidth: true
                        EditorRowLabel {
                            text: "Preview"
                        }
                        PreviewRow {
                            imletId: editor.imletId
                            name: editor.name
                            launchKind: editor.launchKind
                            target: editor.target
                            Layout.fillWidth: true
                        }
                    }
                }

                EditorSection {
                    ColumnLayout {
                        spacing: 8
                        Layout.fillWidth: true

                        AbstractButton {
                            objectName: "advancedToggle"
                            implicitWidth: implicitContentWidth
                            implicitHeight: implicitContentHeight
                            onClicked: sheet.showsAdvanced = !sheet.showsAdvanced
                            contentItem: RowLayout {
                                spacing: 4
                                Text {
                                    text: Symbols.glyph(sheet.showsAdvanced ? "chevron.down" : "chevron.right")
                                    font.family: Symbols.fontFamily
                                    font.pixelSize: 16
                                    color: Theme.secondaryText
                                }
                                Label {
                                    text: "Advanced"
                                    font.pixelSize: 13
                                    color: Theme.text
                                }
                            }
                        }

                        ColumnLayout {
                            objectName: "advancedGroup"
                            visible: sheet.showsAdvanced
                            spacing: 8
                            Layout.fillWidth: true

                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    text: "Add new sessions without asking"
                                    font.pixelSize: 13
                                    color: Theme.text
                                    Layout.fillWidth: true
                                }
                                Switch {
                                    objectName: "autoAddSwitch"
                                    checked: editor.autoAddSessions
                                    onToggled: editor.autoAddSessions = checked
                                }
                            }
                            Label {
                                text: "When on, running /imlet or $imlet in this project adds the session to its history right away."
                                font.pixelSize: 11
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }

                        GridLayout {
                            columns: 2
                            columnSpacing: 12
                            rowSpacing: 8
                            Layout.fillWidth: true

                            EditorRowLabel {
                                text: "Chat session"
                            }
                            ComboBox {
                                objectName: "sessionPicker"
                                model: editor.sessionTitles
                                currentIndex: editor.sessionIndex
                                font.pixelSize: 12
                                implicitHeight: 28
                                Layout.preferredWidth: 200
                                onActivated: index => editor.sessionIndex = index
                            }

                            EditorRowLabel {
                                visible: editor.hasSession
                                text: "Session ID"
                            }
                            TextField {
                                id: sessionField
                                objectName: "sessionIDField"
                                visible: editor.hasSession
                                text: editor.sessionID
                                font.family: Theme.mono.family
                                font.pixelSize: 12
                                color: Theme.text
                                selectionColor: Theme.accent
                                selectedTextColor: "white"
                                background: AddSheetFieldFrame {
                                    focused: sessionField.activeFocus
                                }
                                Layout.fillWidth: true
                                onTextEdited: editor.sessionID = text
                                onEditingFinished: text = editor.sessionID
                            }
                            Label {
                                visible: editor.hasSession
                                text: "The skill fills this in when you run /imlet or $imlet from the chat."
                                font.pixelSize: 11
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                                Layout.columnSpan: 2
                                Layout.fillWidth: true
                            }
                        }
                        }
                    }
                }
            }
        }

        Rectangle {
            color: Theme.quaternaryFill
            implicitHeight: 1
            Layout.fillWidth: true
        }

        // The bottom bar: what keeps the imlet from being saved, and the buttons.
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16

            ColumnLayout {
                objectName: "problemList"
                spacing: 3
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true

                Repeater {
                    model: editor.messages
                    delegate: RowLayout {
                        id: problem
                        required property string modelData
                        objectName: "problem"
                        spacing: 4
                        Layout.fillWidth: true
                        Text {
                            text: Symbols.glyph("exclamationmark.circle.fill")
                            font.family: Symbols.fontFamily
                            font.pixelSize: 12
                            color: Theme.failure
                            Layout.alignment: Qt.AlignTop
                        }
                        Label {
                            objectName: "problemText"
                            text: problem.modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Theme.failure
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }
            SecondaryButtonStyle {
                objectName: "cancelButton"
                text: "Cancel"
                Layout.alignment: Qt.AlignTop
                onClicked: sheet.done()
            }
            PrimaryButtonStyle {
                objectName: "saveButton"
                text: "Save Imlet"
                enabled: editor.canSave
                Layout.alignment: Qt.AlignTop
                onClicked: sheet.save()
            }
        }
    }

    // A form section: an optional header over a rounded group.
    component EditorSection: ColumnLayout {
        id: section
        property string title
        default property alias content: body.data
        spacing: 6
        Layout.fillWidth: true
        Label {
            visible: section.title.length > 0
            text: section.title
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.secondaryText
        }
        Rectangle {
            radius: 8
            color: Theme.quaternaryFill
            implicitHeight: body.implicitHeight + 24
            Layout.fillWidth: true
            ColumnLayout {
                id: body
                x: 12
                y: 12
                width: parent.width - 24
            }
        }
    }

    // One width for every section, so the fields line up down the form.
    component EditorRowLabel: Label {
        font.pixelSize: 13
        color: Theme.text
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: 100
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
    }
}
