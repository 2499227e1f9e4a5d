import QtQuick
import Imlet

// The hand-over dialog over a window-sized page, as the activity card opens it.
Item {
    id: host

    required property RegistryStore store
    required property string imletID
    property alias dialog: handOver

    width: 720
    height: 600

    FeedbackHandOverDialog {
        id: handOver
        store: host.store
        imletID: host.imletID
    }
}
