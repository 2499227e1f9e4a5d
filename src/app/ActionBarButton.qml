import QtQuick
import QtQuick.Controls
import Imlet

// A plain grey button of the action bar that can shrink to its symbol.
SecondaryButtonStyle {
    id: button

    property var spec
    property ActionBarModel barModel

    readonly property bool present: spec !== undefined
    readonly property bool iconOnly: present && spec.iconOnly === true
    readonly property string title: present ? spec.title : ""
    readonly property string help: present ? spec.help : ""

    visible: present
    text: title
    symbol: present ? spec.symbol : ""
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
            barModel.trigger(spec.action)
    }
}
