#pragma once

#include "AppLauncher.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Stands in for the system's launcher while it exists: records what would
// have been started instead of starting it. With `succeeds` false every
// launch fails with `failure` as its reason.
class RecordingLauncher : public AppLauncher
{
public:
    struct Launch {
        QString entry;
        QList<QUrl> uris;
    };
    struct Start {
        QString program;
        QStringList arguments;
        QString folder;
    };

    RecordingLauncher() { AppLauncher::setShared(this); }
    ~RecordingLauncher() override { AppLauncher::setShared(nullptr); }

    bool launchEntry(const QString &entry, const QList<QUrl> &uris, QString *error) override
    {
        launches << Launch{entry, uris};
        return answer(error);
    }
    bool startDetached(const QString &program, const QStringList &arguments, const QString &folder,
                       QString *error) override
    {
        starts << Start{program, arguments, folder};
        return answer(error);
    }

    QList<Launch> launches;
    QList<Start> starts;
    bool succeeds = true;
    QString failure = QStringLiteral("It would not start.");

private:
    bool answer(QString *error) const
    {
        if (!succeeds && error)
            *error = failure;
        return succeeds;
    }
};
