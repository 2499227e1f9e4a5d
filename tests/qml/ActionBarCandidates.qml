import QtQuick
import Imlet

// The imlet page's choice among its five bars, as a page makes it: the first
// of levels 0 to 3 in one row whose width fits, else level 3 wrapped. The
// test hands over the page's state and store and sets the width.
Rectangle {
    id: page

    required property ProjectDetailState pageState
    required property RegistryStore store

    // 0–3 for a row at that level, 4 for the wrapped bar.
    readonly property int chosen: level0.implicitWidth <= bars.width ? 0
                                : level1.implicitWidth <= bars.width ? 1
                                : level2.implicitWidth <= bars.width ? 2
                                : level3.implicitWidth <= bars.width ? 3 : 4
    readonly property ActionBar shown: [level0, level1, level2, level3, wrapped][chosen]

    signal edited()
    signal launched()

    height: 200
    color: Theme.windowBackground

    Item {
        id: bars
        x: 36
        y: 20
        width: page.width - 72

        ActionBar { id: level0; objectName: "bar0"; level: 0; visible: page.chosen === 0; active: page.chosen === 0; pageState: page.pageState; store: page.store; onEditRequested: page.edited(); onLaunchRequested: page.launched() }
        ActionBar { id: level1; objectName: "bar1"; level: 1; visible: page.chosen === 1; active: page.chosen === 1; pageState: page.pageState; store: page.store; onEditRequested: page.edited(); onLaunchRequested: page.launched() }
        ActionBar { id: level2; objectName: "bar2"; level: 2; visible: page.chosen === 2; active: page.chosen === 2; pageState: page.pageState; store: page.store; onEditRequested: page.edited(); onLaunchRequested: page.launched() }
        ActionBar { id: level3; objectName: "bar3"; level: 3; visible: page.chosen === 3; active: page.chosen === 3; pageState: page.pageState; store: page.store; onEditRequested: page.edited(); onLaunchRequested: page.launched() }
        ActionBar { id: wrapped; objectName: "bar4"; level: 3; wraps: true; width: bars.width; visible: page.chosen === 4; active: page.chosen === 4; pageState: page.pageState; store: page.store; onEditRequested: page.edited(); onLaunchRequested: page.launched() }
    }
}
