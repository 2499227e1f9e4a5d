#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

// The accent colour, corner radii and spacings every view uses.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor live READ live CONSTANT)
    Q_PROPERTY(QColor busy READ busy CONSTANT)
    Q_PROPERTY(QColor failure READ failure CONSTANT)
    Q_PROPERTY(int radiusSmall READ radiusSmall CONSTANT)
    Q_PROPERTY(int radiusMedium READ radiusMedium CONSTANT)
    Q_PROPERTY(int radiusLarge READ radiusLarge CONSTANT)
    Q_PROPERTY(int radiusExtraLarge READ radiusExtraLarge CONSTANT)

public:
    using QObject::QObject;

    static QColor accent() { return QColor::fromRgbF(0.31f, 0.42f, 0.96f); }
    static QColor live() { return QColor::fromRgbF(0.21f, 0.77f, 0.42f); }
    // The standard orange and red of desktop palettes.
    static QColor busy() { return QColor(0xFF, 0x95, 0x00); }
    static QColor failure() { return QColor(0xFF, 0x3B, 0x30); }
    static int radiusSmall() { return 6; }
    static int radiusMedium() { return 8; }
    static int radiusLarge() { return 12; }
    static int radiusExtraLarge() { return 16; }
};
