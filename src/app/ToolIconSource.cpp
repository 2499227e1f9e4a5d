/*
 * Looks up a tool's raw name afresh in each call and keeps no state. An unknown name is no error:
 * it gives an empty icon address and name, the glyph for an empty symbol and the accent colour.
 */
#include "ToolIconSource.h"

#include "AITools.h"
#include "Symbols.h"
#include "Theme.h"

#include <QFileInfo>
#include <QUrl>

ToolIconSource::ToolIconSource(QObject *parent)
    : QObject(parent)
{
}

QString ToolIconSource::appIcon(const QString &tool)
{
    auto named = AITools::toolNamed(tool);
    if (!named)
        return QString();
    // Swapped for the icon lookup only; name() still tells the two tools apart.
    if (*named == AITools::Tool::claudeCode)
        named = AITools::Tool::claude;
    const auto icon = AITools::appIcon(*named);
    // Only a picture on disk can be drawn; a theme's icon name is no path.
    if (!icon || !QFileInfo(*icon).isAbsolute() || !QFileInfo(*icon).isFile())
        return QString();
    // QML image sources are URLs, so a plain path is not returned.
    return QUrl::fromLocalFile(*icon).toString();
}

QString ToolIconSource::glyph(const QString &tool)
{
    const auto named = AITools::toolNamed(tool);
    return Symbols::glyph(named ? AITools::symbol(*named) : QString());
}

QColor ToolIconSource::colour(const QString &tool)
{
    const auto named = AITools::toolNamed(tool);
    const bool warm = named && (*named == AITools::Tool::claudeCode || *named == AITools::Tool::claude);
    return warm ? Theme::warm() : Theme::accent();
}

QString ToolIconSource::name(const QString &tool)
{
    const auto named = AITools::toolNamed(tool);
    return named ? AITools::name(*named) : QString();
}
