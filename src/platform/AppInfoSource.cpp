// GIO's headers name struct members "signals", which Qt defines as a word of
// its own; they come first, before any Qt header can define it.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "AppInfoSource.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

QString fromGChar(gchar *text)
{
    const QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

AppInfoSource::App appOf(GAppInfo *info)
{
    AppInfoSource::App app;
    if (G_IS_DESKTOP_APP_INFO(info)) {
        if (const char *file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)))
            app.entry = QFile::decodeName(file);
    }
    if (app.entry.isEmpty())
        if (const char *id = g_app_info_get_id(info))
            app.entry = QString::fromUtf8(id);
    if (const char *name = g_app_info_get_display_name(info))
        app.name = QString::fromUtf8(name);
    if (GIcon *icon = g_app_info_get_icon(info)) {
        if (G_IS_THEMED_ICON(icon)) {
            const gchar *const *names = g_themed_icon_get_names(G_THEMED_ICON(icon));
            if (names && names[0])
                app.icon = QString::fromUtf8(names[0]);
        } else if (G_IS_FILE_ICON(icon)) {
            app.icon = fromGChar(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        }
    }
    return app;
}

class DesktopAppInfoSource final : public AppInfoSource
{
public:
    QString contentTypeOfFile(const QString &path) override
    {
        QByteArray head;
        bool read = false;
        QFile file(path);
        // A FIFO would block the read; only a plain file gives its first
        // bytes, and anything else is told by its name alone.
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
            head = file.read(4096);
            read = true;
        }
        gboolean uncertain = false;
        const QByteArray name = QFile::encodeName(path);
        const QString type = fromGChar(g_content_type_guess(
            name.constData(), read ? reinterpret_cast<const guchar *>(head.constData()) : nullptr,
            read ? gsize(head.size()) : 0, &uncertain));
        // GIO on Linux names content types by MIME type already; the
        // conversion only matters elsewhere, but costs nothing.
        const QString mime = fromGChar(g_content_type_get_mime_type(type.toUtf8().constData()));
        return mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime;
    }

    QList<App> appsFor(const QString &contentType) override
    {
        QList<App> apps;
        GList *all = g_app_info_get_all_for_type(contentType.toUtf8().constData());
        for (GList *each = all; each; each = each->next)
            apps << appOf(G_APP_INFO(each->data));
        g_list_free_full(all, g_object_unref);
        return apps;
    }

    std::optional<App> defaultFor(const QString &contentType) override
    {
        GAppInfo *info = g_app_info_get_default_for_type(contentType.toUtf8().constData(), false);
        if (!info)
            return std::nullopt;
        App app = appOf(info);
        g_object_unref(info);
        return app;
    }
};

std::atomic<AppInfoSource *> s_override = nullptr;

}

AppInfoSource &AppInfoSource::shared()
{
    static DesktopAppInfoSource desktop;
    if (AppInfoSource *source = s_override.load())
        return *source;
    return desktop;
}

void AppInfoSource::setShared(AppInfoSource *source)
{
    s_override.store(source);
}

QString AppInfoSource::schemeType(const QString &scheme)
{
    return QStringLiteral("x-scheme-handler/") + scheme.toLower();
}
