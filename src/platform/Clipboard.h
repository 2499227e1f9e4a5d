#pragma once

#include <QString>

// The desktop's clipboard. Copy actions replace what it held with one item
// of plain text, so a paste elsewhere gets exactly that text and no older
// rich form of something else. Tests put a recording fake in place of the
// desktop's.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // Clears the clipboard, then puts `text` on it as its only item.
    virtual void setPlainText(const QString &text) = 0;
    // The plain text the clipboard holds; empty when it holds none.
    virtual QString text() const = 0;

    // The clipboard in use: the desktop's, unless a test set another.
    static Clipboard &shared();
    // Puts `clipboard` in place (not owned); nullptr goes back to the
    // desktop's.
    static void setShared(Clipboard *clipboard);
};
