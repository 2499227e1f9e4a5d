#pragma once

#include "Clipboard.h"

#include <QStringList>

// Stands in for the desktop's clipboard while it exists: keeps each text
// that would have been copied, in order.
class RecordingClipboard : public Clipboard
{
public:
    RecordingClipboard() { Clipboard::setShared(this); }
    ~RecordingClipboard() override { Clipboard::setShared(nullptr); }

    void setPlainText(const QString &text) override { copied << text; }

    QStringList copied;
};
