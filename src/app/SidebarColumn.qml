import QtQuick
import Imlet

// The sidebar's column of the main window.
Sidebar {
}
