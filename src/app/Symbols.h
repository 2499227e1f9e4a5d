#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

// The icons of the views: one bundled icon font and one table from the symbol
// names the views use to its glyphs, so every icon comes from the same set.
class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    explicit Symbols(QObject *parent = nullptr);

    static QString fontFamily();
    // The text that draws `name` in the icon font; a question mark glyph for
    // a name the table does not know.
    Q_INVOKABLE static QString glyph(const QString &name);
    // Whether the table knows `name`.
    static bool contains(const QString &name);
    // Every name of the table.
    static QStringList names();
};
