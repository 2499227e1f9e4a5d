#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// Says that what the clipboard holds may have changed, whichever clipboard
// is in use: the desktop's, or a test's fake that calls notifyChanged().
class ClipboardChanges : public QObject
{
    Q_OBJECT

signals:
    void changed();
};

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
    // Whether the clipboard holds a picture, and that picture (null when it
    // holds none or it does not decode).
    virtual bool hasImage() const { return false; }
    virtual QImage image() const { return {}; }

    // The clipboard in use: the desktop's, unless a test set another.
    static Clipboard &shared();
    // Puts `clipboard` in place (not owned); nullptr goes back to the
    // desktop's. Either way the change is announced.
    static void setShared(Clipboard *clipboard);
    // Changes of the desktop's clipboard are announced once an application
    // object exists and the shared clipboard was first asked for.
    static ClipboardChanges &changes();
    static void notifyChanged();
};
