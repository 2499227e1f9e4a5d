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
        clipboard->setMimeData(data);
    }

    QString text() const override { return QGuiApplication::clipboard()->text(); }
};

Clipboard *s_override = nullptr;

} // namespace

Clipboard &Clipboard::shared()
{
    static SystemClipboard system;
    return s_override ? *s_override : system;
}

void Clipboard::setShared(Clipboard *clipboard)
{
    s_override = clipboard;
}
