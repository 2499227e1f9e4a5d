import QtQuick
import Imlet

// An AI tool's icon: its desktop app's icon when the app is installed, else
// its symbol in the tool's colour on a faint square of that colour.
Item {
    id: icon

    // The tool's raw name: "claudeCode", "codex", "claude" or "chatgpt".
    property string tool: "claudeCode"
    property real size: 34

    readonly property string appIcon: ToolIconSource.appIcon(icon.tool)
    readonly property color colour: ToolIconSource.colour(icon.tool)

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: ToolIconSource.name(icon.tool)

    Image {
        objectName: "toolAppIcon"
        visible: icon.appIcon.length > 0
        anchors.fill: parent
        source: icon.appIcon
        sourceSize.width: 2 * icon.size
        sourceSize.height: 2 * icon.size
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    Rectangle {
        objectName: "toolSymbolSquare"
        visible: icon.appIcon.length === 0
        anchors.centerIn: parent
        width: 0.84 * icon.size
        height: width
        radius: 0.2 * icon.size
        color: Qt.rgba(icon.colour.r, icon.colour.g, icon.colour.b, 0.16)

        Text {
            objectName: "toolSymbol"
            anchors.centerIn: parent
            text: ToolIconSource.glyph(icon.tool)
            font.family: Symbols.fontFamily
            // The icon font fills its em square, where text glyphs leave
            // room around them; this matches the symbol's weight in text.
            font.pixelSize: Math.max(1, Math.round(0.5 * icon.size))
            color: icon.colour
        }
    }
}
