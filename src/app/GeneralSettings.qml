pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The General page: the application-wide choices, each written the moment it
// changes, and the sections of the AI tools, the command line, the apps and
// updates.
ScrollView {
    id: page
    objectName: "generalPage"
    contentWidth: availableWidth

    // Shown: this tab in a window on screen. The autostart entry may have
    // been changed in the desktop's settings meanwhile.
    readonly property bool shown: visible && Window.visibility !== Window.Hidden
    onShownChanged: if (shown) general.refreshLogin()

    GeneralSettingsState {
        id: general
        objectName: "generalState"
    }

    component Footer: Label {
        font.pixelSize: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spaceLg + Theme.spaceSm
        Layout.rightMargin: Theme.spaceLg
    }

    // A switch that shows the stored value again after each toggle, so a
    // change made elsewhere later still shows.
    component SettingSwitch: Switch {
        id: toggle
        property bool value
        signal chosen(bool on)
        checked: value
        onToggled: {
            chosen(checked)
            checked = Qt.binding(() => toggle.value)
        }
    }

    component Picker: RowLayout {
        id: picker
        property alias title: pickerTitle.text
        property alias model: box.model
        property int index: -1
        signal chosen(string value)
        spacing: Theme.spaceSm
        Layout.fillWidth: true
        Label {
            id: pickerTitle
        }
        ComboBox {
            id: box
            objectName: picker.objectName + "Box"
            textRole: "title"
            valueRole: "value"
            currentIndex: picker.index
            onActivated: {
                picker.chosen(currentValue)
                currentIndex = Qt.binding(() => picker.index)
            }
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        width: page.availableWidth
        spacing: Theme.spaceMd

        GroupBox {
            Layout.fillWidth: true
            Layout.margins: Theme.spaceLg
            Layout.bottomMargin: 0
            ColumnLayout {
                anchors.fill: parent
                spacing: Theme.spaceSm
                // Shows what the file system holds, whatever was asked.
                SettingSwitch {
                    objectName: "openAtLogin"
                    text: "Open at login"
                    value: general.openAtLogin
                    onChosen: on => general.setOpenAtLogin(on)
                }
                Label {
                    text: "Starts quietly in the system tray."
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
                Label {
                    objectName: "loginError"
                    visible: general.loginError.length > 0
                    text: general.loginError
                    font.pixelSize: 11
                    color: Theme.failure
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                SettingSwitch {
                    objectName: "showMenuBarIcon"
                    text: "Show Imlet in the system tray"
                    value: general.showMenuBarIcon
                    onChosen: on => general.showMenuBarIcon = on
                }
                SettingSwitch {
                    objectName: "notifyOnFailure"
                    text: "Notify me when an imlet stops with an error"
                    value: general.notifyOnFailure
                    onChosen: on => general.notifyOnFailure = on
                }
            }
        }
        Footer {
            text: "The system tray shows what's running and starts favorites from any app."
        }

        GroupBox {
            title: "Running"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spaceLg
            Layout.rightMargin: Theme.spaceLg
            ColumnLayout {
                anchors.fill: parent
                spacing: Theme.spaceSm
                SettingSwitch {
                    objectName: "keepAwakeWhileRunning"
                    text: "Keep the computer awake while imlets run"
                    value: general.keepAwakeWhileRunning
                    onChosen: on => general.keepAwakeWhileRunning = on
                }
                Picker {
                    objectName: "quitBehavior"
                    title: "When you quit with imlets running"
                    model: general.quitBehaviors
                    index: general.quitBehaviorIndex
                    onChosen: value => general.setQuitBehavior(value)
                }
            }
        }
        Footer {
            text: "The screen can still turn off. On battery, closing the lid still puts the computer to sleep. In the background, Imlet has no window or taskbar icon and stays in the system tray; hold Ctrl+Q to quit."
        }

        AIToolsSection {
            Layout.fillWidth: true
        }

        CommandLineSection {
            Layout.fillWidth: true
        }

        ExternalAppsSection {
            Layout.fillWidth: true
        }

        // The updates section, in builds that carry it.
        Loader {
            objectName: "updatesSlot"
            active: general.hasUpdatesSection
            source: general.updatesSection
            visible: active
            Layout.fillWidth: true
        }

        GroupBox {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spaceLg
            Layout.rightMargin: Theme.spaceLg
            ColumnLayout {
                anchors.fill: parent
                spacing: Theme.spaceSm
                Picker {
                    objectName: "galleryView"
                    title: "Gallery opens as"
                    model: general.galleryViews
                    index: general.galleryViewIndex
                    onChosen: value => general.setGalleryView(value)
                }
                Picker {
                    objectName: "outputMode"
                    title: "Output shows"
                    model: general.outputModes
                    index: general.outputModeIndex
                    onChosen: value => general.setOutputMode(value)
                }
                Picker {
                    objectName: "appearance"
                    title: "Appearance"
                    model: general.appearances
                    index: general.appearanceIndex
                    onChosen: value => general.setAppearance(value)
                }
                SettingSwitch {
                    objectName: "showPreviews"
                    text: "Show previews of running imlets"
                    value: general.showPreviews
                    onChosen: on => general.showPreviews = on
                }
            }
        }
        Footer {
            text: "Clean output collapses progress bars and hides terminal colours; Full shows every line exactly as printed. A preview is one picture of the page an imlet serves on this computer, kept with Imlet's own data; no project files are copied."
        }

        GroupBox {
            title: "Support"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spaceLg
            Layout.rightMargin: Theme.spaceLg
            Layout.bottomMargin: Theme.spaceLg
            RowLayout {
                anchors.fill: parent
                spacing: Theme.spaceSm
                Label {
                    objectName: "supportText"
                    text: "Questions or a problem? Write to " + general.supportAddress + "."
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "contactSupport"
                    text: "Contact Support…"
                    onClicked: general.contactSupport()
                }
            }
        }
    }
}
