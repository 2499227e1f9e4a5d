pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Imlet

// The profile others see, in the settings window: photo and texts, the
// identity's fingerprint and its QR code, and the sharing defaults. Every
// control edits the profile at once; there is nothing to save.
Pane {
    id: page

    property RegistryStore store

    readonly property ProfilePageModel model: profileModel

    padding: 0
    background: Rectangle { color: Theme.windowBackground }

    ProfilePageModel {
        id: profileModel
        store: page.store
    }

    component Section: ColumnLayout {
        id: section
        property string title
        property string footer
        property string badge
        default property alias content: box.data

        spacing: 6
        Layout.fillWidth: true

        RowLayout {
            spacing: 8
            Layout.leftMargin: 4

            Text {
                text: section.title
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Rectangle {
                objectName: "sectionBadge"
                visible: section.badge.length > 0
                implicitWidth: badgeText.implicitWidth + 14
                implicitHeight: badgeText.implicitHeight + 4
                radius: height / 2
                color: Qt.rgba(Theme.busy.r, Theme.busy.g, Theme.busy.b, 0.18)

                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: section.badge
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: Theme.busy
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight + 24
            radius: Theme.radiusMd
            color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                           0.38 * Theme.quaternaryFill.a)

            ColumnLayout {
                id: box
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
            }
        }
        Text {
            objectName: "sectionFooter"
            text: section.footer
            font.pixelSize: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.leftMargin: 4
        }
    }

    component Field: RowLayout {
        id: field
        property string label
        property string placeholder
        property string value
        property string fieldName
        signal edited(string text)

        spacing: 10
        Layout.fillWidth: true

        Text {
            text: field.label
            font.pixelSize: 13
            color: Theme.text
            Layout.preferredWidth: 120
        }
        TextField {
            objectName: field.fieldName
            text: field.value
            placeholderText: field.placeholder
            font.pixelSize: 13
            Layout.fillWidth: true
            onTextEdited: field.edited(text)
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: form.implicitHeight + 40

        ColumnLayout {
            id: form
            x: 20
            y: 20
            width: scroller.availableWidth - 40
            spacing: 22

            Section {
                title: "You"
                footer: "What teammates see when you share with them. Kept on this computer; Imlet has no accounts."

                RowLayout {
                    spacing: 14
                    Layout.fillWidth: true

                    Item {
                        id: circle
                        objectName: "photoCircle"
                        implicitWidth: 52
                        implicitHeight: 52
                        Accessible.name: profileModel.photoLabel

                        Rectangle {
                            anchors.fill: parent
                            radius: 26
                            visible: !profileModel.hasPhoto
                            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)

                            Text {
                                objectName: "photoInitials"
                                anchors.centerIn: parent
                                text: profileModel.initials
                                textFormat: Text.PlainText
                                font.pixelSize: 18
                                font.weight: Font.DemiBold
                                color: Theme.accent
                            }
                        }
                        ProfilePagePicture {
                            objectName: "photoPicture"
                            anchors.fill: parent
                            visible: profileModel.hasPhoto
                            circular: true
                            image: profileModel.photo
                        }
                        Rectangle {
                            objectName: "photoRing"
                            anchors.fill: parent
                            radius: 26
                            color: "transparent"
                            border.width: profileModel.photoTargeted ? 2 : 0.5
                            border.color: profileModel.photoTargeted
                                          ? Theme.accent
                                          : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.1)
                        }
                        DropArea {
                            objectName: "photoDrop"
                            anchors.fill: parent
                            onEntered: drag => profileModel.photoTargeted = drag.hasUrls
                            onExited: profileModel.photoTargeted = false
                            onDropped: drop => {
                                profileModel.photoTargeted = false
                                if (drop.hasUrls) {
                                    drop.accept(Qt.CopyAction)
                                    profileModel.useDropped(drop.urls)
                                }
                            }
                        }
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true

                        Text {
                            objectName: "nameTitle"
                            text: profileModel.nameTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.text
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Text {
                            text: "Drop a picture on the circle, or choose one."
                            font.pixelSize: 11
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        Text {
                            objectName: "photoProblem"
                            visible: text.length > 0
                            text: profileModel.photoProblem
                            font.pixelSize: 11
                            color: Theme.failure
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    SecondaryButtonStyle {
                        objectName: "removePhotoButton"
                        visible: profileModel.hasPhoto
                        text: "Remove"
                        onClicked: profileModel.removePhoto()
                    }
                    SecondaryButtonStyle {
                        objectName: "choosePhotoButton"
                        text: "Choose Photo…"
                        onClicked: photoDialog.open()
                    }
                }
                Field {
                    label: "Name"
                    fieldName: "nameField"
                    value: profileModel.name
                    onEdited: text => profileModel.name = text
                }
                Field {
                    label: "Email"
                    placeholder: "Optional"
                    fieldName: "emailField"
                    value: profileModel.email
                    onEdited: text => profileModel.email = text
                }
                Field {
                    label: "This computer"
                    fieldName: "computerField"
                    value: profileModel.macName
                    onEdited: text => profileModel.macName = text
                }
            }

            Section {
                title: "Imlet ID"
                footer: profileModel.idFooter

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: "Fingerprint"
                        font.pixelSize: 13
                        color: Theme.text
                    }
                    Item { Layout.fillWidth: true }
                    TextEdit {
                        objectName: "fingerprint"
                        text: profileModel.fingerprint
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        font.family: Theme.mono.family
                        font.pixelSize: 13
                        color: Theme.text
                        selectionColor: Theme.accent
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: "Compare with a teammate"
                        font.pixelSize: 13
                        color: Theme.text
                    }
                    Item { Layout.fillWidth: true }
                    SecondaryButtonStyle {
                        id: qrButton
                        objectName: "showQRButton"
                        text: "Show QR Code"
                        onClicked: qrPopup.open()

                        Popup {
                            id: qrPopup
                            objectName: "qrPopup"
                            // Below the button, kept inside the window.
                            x: qrButton.width - width
                            y: qrButton.height + 6
                            margins: 8
                            padding: 16
                            background: Rectangle {
                                radius: Theme.radiusLg
                                color: Theme.windowBackground
                                border.color: Theme.quaternaryFill
                            }

                            contentItem: ColumnLayout {
                                spacing: 10

                                Rectangle {
                                    visible: profileModel.hasInviteQRCode
                                    Layout.alignment: Qt.AlignHCenter
                                    implicitWidth: 240
                                    implicitHeight: 240
                                    radius: 10
                                    color: "white"

                                    ProfilePagePicture {
                                        objectName: "qrPicture"
                                        x: 10
                                        y: 10
                                        width: 220
                                        height: 220
                                        smoothed: false
                                        image: profileModel.inviteQRCode
                                        Accessible.name: "QR code of your invite"
                                    }
                                }
                                Text {
                                    text: profileModel.fingerprint
                                    font.family: Theme.mono.family
                                    font.pixelSize: 13
                                    color: Theme.text
                                    Layout.alignment: Qt.AlignHCenter
                                }
                                Text {
                                    text: "Your teammate scans this, then you compare fingerprints."
                                    font.pixelSize: 11
                                    color: Theme.secondaryText
                                    Layout.alignment: Qt.AlignHCenter
                                }
                            }
                        }
                    }
                }
            }

            Section {
                footer: "A shared imlet runs on your computer with your files and API keys, and nothing is reachable "
                        + "unless you share it. Finding each other automatically works on the same network."
                title: "Sharing"
                badge: "Early version"

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: "Let teammates find this computer on the network"
                        font.pixelSize: 13
                        color: Theme.text
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Switch {
                        objectName: "discoverableSwitch"
                        checked: profileModel.isDiscoverable
                        onToggled: profileModel.isDiscoverable = checked
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: "When I share an imlet, teammates can"
                        font.pixelSize: 13
                        color: Theme.text
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    ComboBox {
                        objectName: "permissionPicker"
                        model: profileModel.permissionTitles
                        currentIndex: profileModel.permissionIndex
                        font.pixelSize: 12
                        implicitContentWidthPolicy: ComboBox.WidestText
                        onActivated: index => profileModel.permissionIndex = index
                    }
                }
            }

            Section {
                title: "Your Team"
                footer: "Shown with your name. Your connections, and what you share with each of them, are in My "
                        + "Network in the main window."

                Field {
                    label: "Team or company"
                    placeholder: "Optional"
                    fieldName: "organizationField"
                    value: profileModel.organization
                    onEdited: text => profileModel.organization = text
                }
            }
        }
    }

    FileDialog {
        id: photoDialog
        objectName: "photoDialog"
        title: "Choose Photo"
        acceptLabel: "Use This Photo"
        nameFilters: ["Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff)"]
        onAccepted: profileModel.usePhoto(selectedFile)
    }
}
