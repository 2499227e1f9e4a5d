import QtQuick
import Imlet

// The small circle that tells how an imlet's run stands. A stopped imlet has
// no dot and the dot takes no room; a starting or stopping one fades between
// full strength and 0.35, 0.8 seconds each way, unless the desktop asks for
// less motion.
Item {
    id: dot

    // The run state, as the number the models give.
    property int runState
    readonly property real defaultSize: 6
    property real size: defaultSize
    readonly property string title: look.title

    implicitWidth: look.shown ? size : 0
    implicitHeight: look.shown ? size : 0
    visible: look.shown

    Accessible.role: Accessible.Indicator
    Accessible.name: look.title

    RunStateLook {
        id: look
        state: dot.runState
    }

    Rectangle {
        id: circle
        objectName: "statusDotCircle"
        anchors.centerIn: parent
        width: dot.size
        height: dot.size
        radius: dot.size / 2
        color: look.color

        SequentialAnimation {
            id: pulse
            objectName: "statusDotPulse"
            running: look.pulses
            loops: Animation.Infinite
            onRunningChanged: {
                if (running)
                    settle.stop()
                else
                    settle.start()
            }

            NumberAnimation {
                target: circle
                property: "opacity"
                to: 0.35
                duration: 800
                easing.type: Easing.InOutQuad
            }
            NumberAnimation {
                target: circle
                property: "opacity"
                to: 1
                duration: 800
                easing.type: Easing.InOutQuad
            }
        }

        // Back to full strength once the pulse ends, wherever it stood.
        NumberAnimation {
            id: settle
            target: circle
            property: "opacity"
            to: 1
            duration: 350
            easing.type: Easing.InOutQuad
        }
    }
}
