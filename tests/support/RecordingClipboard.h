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
    // What a paste gets: the last text copied, as on a real clipboard.
    QString text() const override { return copied.isEmpty() ? QString() : copied.last(); }

    QStringList copied;
};
