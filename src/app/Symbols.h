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

// One symbol's glyph, for a view whose symbol changes as it is handed on to
// another imlet: a property, where a call to Symbols.glyph() from a binding
// makes strings for the script engine to collect each time. Nothing for no
// name.
class SymbolGlyph : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString glyph READ glyph NOTIFY nameChanged FINAL)

public:
    explicit SymbolGlyph(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString glyph() const { return m_glyph; }

signals:
    void nameChanged();

private:
    QString m_name;
    QString m_glyph;
};
