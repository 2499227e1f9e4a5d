#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the tray panel goes on a desktop that lets a window place itself:
// under the tray icon when the icon sits in the upper half of the screen,
// above it otherwise, its right edge at the icon's right, and always wholly
// within the screen's free area. A tray that does not say where its icon is
// (an empty rectangle) places the panel at the pointer instead.
QPoint trayPanelPosition(const QRect &icon, const QPoint &pointer, const QSize &panel, const QRect &available);
