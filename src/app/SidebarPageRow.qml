import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One entry of the sidebar's page list: the page's symbol and title, the
// number of running imlets beside a green dot, and a badge of questions
// waiting for an answer. A dimmed entry still takes clicks; what a click
// does is the page list's to say.
AbstractButton {
    id: entry

    property string symbol
    property string title
    property int running
    property int attention
    property bool dimmed
    property bool selected

    implicitHeight: 30
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    opacity: dimmed ? 0.45 : 1
    hoverEnabled: true
    // A click leaves the keyboard focus where it was, in the search field say.
    focusPolicy: Qt.TabFocus

    Accessible.name: title

    component RunningCount: RowLayout {
        id: running
        property int count
        spacing: 4
        ToolTip.text: "Running now"
        ToolTip.visible: runningHover.hovered
        ToolTip.delay: 600

        HoverHandler {
            id: runningHover
        }
        StatusDot {
            // live
            runState: 2
            Layout.alignment: Qt.AlignVCenter
        }
        Text {
            text: running.count
            font.pixelSize: 10
            color: Theme.secondaryText
        }
    }

    component AttentionBadge: Rectangle {
        id: badge
        property int count
        implicitWidth: Math.max(18, attentionText.implicitWidth + 12)
        implicitHeight: 16
        radius: height / 2
        color: Theme.accent
        ToolTip.text: "Waiting for your answer"
        ToolTip.visible: attentionHover.hovered
        ToolTip.delay: 600

        HoverHandler {
            id: attentionHover
        }
        Text {
            id: attentionText
            anchors.centerIn: parent
            text: badge.count
            font.pixelSize: 10
            font.weight: Font.DemiBold
            color: "white"
        }
    }

    background: Rectangle {
        objectName: "pageRowBackground"
        radius: 8
        color: entry.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
    }

    contentItem: RowLayout {
        spacing: 9

        Text {
            text: Symbols.glyph(entry.symbol)
            font.family: Symbols.fontFamily
            font.pixelSize: 15
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            Layout.preferredWidth: 17
            Layout.alignment: Qt.AlignVCenter
        }
        Text {
            text: entry.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.text
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        RunningCount {
            objectName: "runningCount"
            visible: entry.running >= 1
            count: entry.running
            Layout.alignment: Qt.AlignVCenter
        }
        AttentionBadge {
            objectName: "attentionBadge"
            visible: entry.attention >= 1
            count: entry.attention
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
