import QtQuick
import QtQuick.Controls
import Imlet

// A plain grey button of the action bar that can shrink to its symbol.
SecondaryButtonStyle {
    id: button

    property var descriptor
    property ActionBarModel barModel

    readonly property bool present: descriptor !== undefined
    readonly property bool iconOnly: present && descriptor.iconOnly === true
    readonly property string title: present ? descriptor.title : ""
    readonly property string help: present ? descriptor.help : ""

    visible: present
    text: title
    symbol: present ? descriptor.symbol : ""
    leftPadding: iconOnly ? 11 : 14
    rightPadding: iconOnly ? 11 : 14
    hoverEnabled: true
    Accessible.name: title

    ToolTip.visible: hovered && ToolTip.text.length > 0
    ToolTip.delay: 600
    ToolTip.text: ControlText.splitButtonHelp(title, help, iconOnly)

    contentItem: CompactLabelStyle {
        iconOnly: button.iconOnly
        text: button.title
        symbol: button.symbol
        font: button.font
        color: Theme.text
    }

    onClicked: {
        if (present && barModel)
            barModel.trigger(descriptor.action)
    }
}
