#pragma once

#include "ProjectRecord.h"
#include "SharingRecords.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// The rules of the small views the network pages share: a person's
// initials, the one line that says how a connection stands, and a row of
// overlapping imlet icons. The views only draw what these give.
class NetworkKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit NetworkKit(QObject *parent = nullptr);

    // The first letters of the first two words, upper-cased; "?" for a
    // name without words.
    Q_INVOKABLE static QString initials(const QString &name);

    // text, tip ("" for none), dot ("live", "idle", "busy" or "" for none)
    // and secondary (whether the text is drawn quietly).
    static QVariantMap status(const Connection &person, bool isOnline, const QDateTime &now);
    // The same for a connection as SharingValues::connection gives it, at
    // the current time.
    Q_INVOKABLE static QVariantMap status(const QVariantMap &person, bool isOnline);

    // One icon of a stack: iconPath, initial, hue, name and help (its
    // tooltip).
    static QVariantMap stackIcon(const ProjectRecord &record, const QString &help);
    static QVariantList stackIcons(const QList<ProjectRecord> &records,
                                   const std::function<QString(const ProjectRecord &)> &help);
    // What a stack of those icons draws: icons (the first four), more ("+N"
    // or "") and moreHelp (the names left out, in order).
    Q_INVOKABLE static QVariantMap iconStack(const QVariantList &icons);
};
