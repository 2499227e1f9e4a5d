import QtQuick
import QtQuick.Controls
import Imlet

// One entry of an action bar's menus as the bar's model describes it: an
// action with its symbol, a heading that cannot be chosen, or a divider.
MenuItem {
    id: entry

    // {title, symbol, action, enabled, divider, checked, destructive}
    required property var modelData

    readonly property bool divider: entry.modelData?.divider === true
    readonly property string actionName: entry.modelData?.action ?? ""

    readonly property color textColor: entry.modelData?.destructive === true ? Theme.failure
                                     : entry.enabled ? Theme.text : Theme.tertiaryText

    signal chosen(string action)

    objectName: divider ? "actionBarMenuDivider" : "actionBarMenuItem"
    text: entry.modelData?.title ?? ""
    enabled: !divider && entry.modelData?.enabled === true
    checkable: false
    implicitHeight: divider ? 9 : 26
    leftPadding: 10
    rightPadding: 14
    Accessible.name: text

    contentItem: Row {
        spacing: 8

        Rectangle {
            visible: entry.divider
            anchors.verticalCenter: parent.verticalCenter
            width: entry.availableWidth
            height: 1
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.12)
        }
        Text {
            visible: !entry.divider
            width: 18
            anchors.verticalCenter: parent.verticalCenter
            text: (entry.modelData?.symbol ?? "").length > 0 ? Symbols.glyph(entry.modelData?.symbol) : ""
            font.family: Symbols.fontFamily
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
            color: entry.textColor
        }
        Text {
            visible: !entry.divider
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: entry.textColor
        }
    }

    onTriggered: {
        if (entry.actionName.length > 0)
            entry.chosen(entry.actionName)
    }
}
