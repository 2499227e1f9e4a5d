/*
 * Hands out one clipboard, the desktop's or an override, and one object that announces changes.
 * Each call to shared without an override tries to hook up the desktop's change signal; setShared
 * announces a change itself, since the content seen through shared may now differ.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class SystemClipboard final : public Clipboard
{
public:
    void setPlainText(const QString &text) override
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        auto *data = new QMimeData;
        data->setText(text);
        // The clipboard takes ownership of data.
        clipboard->setMimeData(data);
    }

    QString text() const override { return QGuiApplication::clipboard()->text(); }

    bool hasImage() const override
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasImage();
    }

    QImage image() const override { return QGuiApplication::clipboard()->image(); }

    // The desktop's clipboard lives as long as the application object, which
    // may come after the first use of the shared clipboard.
    void follow()
    {
        // Without an application object nothing is marked, so a later call tries again; once
        // connected, the flag prevents a second connection and double signals.
        if (m_following || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return;
        m_following = true;
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &Clipboard::changes(),
                         &Clipboard::notifyChanged);
    }

private:
    bool m_following = false;
};

SystemClipboard &systemClipboard()
{
    static SystemClipboard system;
    return system;
}

Clipboard *s_override = nullptr;

} // namespace

Clipboard &Clipboard::shared()
{
    if (s_override)
        return *s_override;
    SystemClipboard &system = systemClipboard();
    system.follow();
    return system;
}

void Clipboard::setShared(Clipboard *clipboard)
{
    s_override = clipboard;
    notifyChanged();
}

ClipboardChanges &Clipboard::changes()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static ClipboardChanges *changes = new ClipboardChanges;
    return *changes;
}

void Clipboard::notifyChanged()
{
    emit changes().changed();
}
