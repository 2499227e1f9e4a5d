#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// What ToolIcon draws for an AI tool, by the tool's raw name: the icon of
// its desktop app when one is installed, else its symbol in its colour.
class ToolIconSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ToolIconSource(QObject *parent = nullptr);

    // A file address of the app's icon, empty when there is none. Claude
    // Code has no app of its own and shows the Claude app's icon.
    Q_INVOKABLE static QString appIcon(const QString &tool);
    // The symbol as the icon font draws it.
    Q_INVOKABLE static QString glyph(const QString &tool);
    // "Claude Code", "Codex", …; empty for a name that is no tool.
    Q_INVOKABLE static QString name(const QString &tool);
    // The warm colour for the Claude tools, the accent for the others.
    Q_INVOKABLE static QColor colour(const QString &tool);
};
