#pragma once

#include "DesktopOpener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop while it exists: records what would have been
// opened or shown instead of opening it.
class RecordingOpener : public DesktopOpener
{
public:
    RecordingOpener() { DesktopOpener::setShared(this); }
    ~RecordingOpener() override { DesktopOpener::setShared(nullptr); }

    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return succeeds;
    }
    bool revealFile(const QString &path) override
    {
        revealed << path;
        return succeeds;
    }

    bool runInTerminal(const QString &script) override
    {
        ranInTerminal << script;
        return succeeds;
    }

    QList<QUrl> opened;
    QStringList ranInTerminal;
    QStringList revealed;
    bool succeeds = true;
};
