#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

// How a path field shows and stores a path: stored absolute, shown with the
// home folder written "~", so the two always mean the same file.
class PathFieldText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PathFieldText(QObject *parent = nullptr);

    // The home folder itself shows as "~", a path inside it as "~/…"; any
    // other path, one that merely holds the home folder further on
    // included, shows unchanged.
    Q_INVOKABLE static QString shown(const QString &path);
    // What the user typed, a leading "~" (or "~user") expanded.
    Q_INVOKABLE static QString stored(const QString &typed);
};
