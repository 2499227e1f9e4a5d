#pragma once

#include <QString>

// The desktop's clipboard, reached only through this interface so that tests
// can put a recording fake in its place.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // Replaces whatever the clipboard held with `text` as plain text, and
    // nothing else.
    virtual void setText(const QString &text) = 0;

    // The clipboard in use: the desktop's, unless a test set another.
    static Clipboard &shared();
    // Puts `clipboard` in place (not owned); nullptr goes back to the desktop's.
    static void setShared(Clipboard *clipboard);
};
