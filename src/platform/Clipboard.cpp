#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override
    {
        // A fresh mime object drops every format the last owner offered, so
        // a paste elsewhere gets the text and no leftover rich form.
        auto *data = new QMimeData;
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }
};

Clipboard *s_override = nullptr;

}

Clipboard &Clipboard::shared()
{
    static SystemClipboard system;
    return s_override ? *s_override : system;
}

void Clipboard::setShared(Clipboard *clipboard)
{
    s_override = clipboard;
}
