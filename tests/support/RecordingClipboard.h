#pragma once

#include "Clipboard.h"

#include <QStringList>

// Stands in for the desktop's clipboard while it exists: records each text
// instead of putting it there.
class RecordingClipboard : public Clipboard
{
public:
    RecordingClipboard() { Clipboard::setShared(this); }
    ~RecordingClipboard() override { Clipboard::setShared(nullptr); }

    void setText(const QString &text) override { texts << text; }

    QStringList texts;
};
