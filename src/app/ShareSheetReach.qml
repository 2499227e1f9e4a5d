pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// What the imlet can reach on this computer, said before anyone is let in:
// the warning alone, or, once the record names something, the warning as a
// disclosure with the list and an editor. The rules are the sheet model's.
RowLayout {
    id: reach
    objectName: "shareReach"

    required property ShareSheetModel shareModel

    spacing: 8

    Text {
        objectName: "reachSymbol"
        text: Symbols.glyph("exclamationmark.shield")
        font.family: Symbols.fontFamily
        font.pixelSize: 15
        color: Theme.busy
        Layout.alignment: Qt.AlignTop
    }

    ColumnLayout {
        spacing: 5
        Layout.fillWidth: true

        Text {
            objectName: "reachWarning"
            visible: !(reach.shareModel?.reachExpandable ?? false)
            text: reach.shareModel?.reachWarning ?? ""
            font.pixelSize: 12
            color: Theme.text
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        AbstractButton {
            id: disclosure
            objectName: "reachDisclosure"
            visible: reach.shareModel?.reachExpandable ?? false
            Layout.fillWidth: true
            // A bare button takes its size from nothing by itself.
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            Accessible.name: reach.shareModel?.reachWarning ?? ""
            Accessible.description: reach.shareModel?.reachStateText ?? ""
            ToolTip.text: reach.shareModel?.reachHelp ?? ""
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: reach.shareModel.flipShowsReach()

            contentItem: RowLayout {
                spacing: 6
                Text {
                    text: reach.shareModel?.reachWarning ?? ""
                    font.pixelSize: 12
                    color: Theme.text
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "reachChevron"
                    text: Symbols.glyph("chevron.right")
                    font.family: Symbols.fontFamily
                    font.pixelSize: 13
                    color: Theme.secondaryText
                    rotation: reach.shareModel?.showsReach ? 90 : 0
                }
            }
            background: Item {}
        }

        ColumnLayout {
            objectName: "reachDetails"
            visible: (reach.shareModel?.reachExpandable ?? false) && (reach.shareModel?.showsReach ?? false)
            spacing: 3
            Layout.fillWidth: true

            RowLayout {
                spacing: 8
                Text {
                    objectName: "reachHeading"
                    text: reach.shareModel?.reachHeading ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    Layout.maximumWidth: reach.width - 90
                }
                AbstractButton {
                    id: edit
                    objectName: "reachEdit"
                    Accessible.name: reach.shareModel?.reachEditLabel ?? ""
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    onClicked: reach.shareModel.editsReach = true
                    contentItem: Text {
                        text: "Edit"
                        font.pixelSize: 12
                        font.underline: true
                        color: Theme.secondaryText
                        opacity: edit.down ? 0.6 : 1
                    }
                    background: Item {}

                    Popup {
                        id: editor
                        objectName: "reachEditor"
                        visible: reach.shareModel?.editsReach ?? false
                        // Above the button, its arrow side on the button.
                        y: -implicitHeight - 6
                        x: -14
                        padding: 14
                        onClosed: {
                            if (reach.shareModel)
                                reach.shareModel.editsReach = false
                        }

                        background: Rectangle {
                            radius: Theme.radiusMd
                            color: Theme.dark ? Qt.rgba(0.17, 0.17, 0.19, 1) : "white"
                            border.width: 1
                            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                        }

                        contentItem: Column {
                            spacing: 8
                            Repeater {
                                model: reach.shareModel?.reachChoices ?? []
                                delegate: ShareSheetCheckBox {
                                    required property var modelData
                                    required property int index
                                    objectName: "reachChoice-" + index
                                    text: modelData.title
                                    checked: modelData.on
                                    onFlipped: on => reach.shareModel.setReach(index, on)
                                }
                            }
                        }
                    }
                }
            }

            Repeater {
                model: reach.shareModel?.reachDetails ?? []
                delegate: Text {
                    required property string modelData
                    objectName: "reachLine"
                    text: modelData
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }
        }
    }
}
