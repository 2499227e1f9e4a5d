/*
 * Points the one shared preview store at a folder inside the sandbox and turns fetching off, then
 * puts both settings back before the sandbox itself is torn down. The helpers build the file paths
 * and link maps, writing an imlet's id the same way in both.
 */
#include "LinkPreviewSandbox.h"

#include "LinkPreviewStore.h"
#include "Theme.h"
#include "UuidText.h"

#include <QDir>

#include <gtest/gtest.h>

void LinkPreviewSandbox::SetUp()
{
    Sandbox::SetUp();
    // Both settings are read before the setters below overwrite them.
    m_previousFolder = LinkPreviewStore::shared().folder();
    m_previousCanFetch = LinkPreviewStore::shared().canFetch();
    LinkPreviewStore::shared().setFolder(path("LinkPreviews"));
    LinkPreviewStore::shared().setCanFetch(false);
    ASSERT_TRUE(QDir().mkpath(path("LinkPreviews")));
}

void LinkPreviewSandbox::TearDown()
{
    LinkPreviewStore::shared().setFolder(m_previousFolder);
    LinkPreviewStore::shared().setCanFetch(m_previousCanFetch);
    Theme::shared().setDark(false);
    Sandbox::TearDown();
}

QString LinkPreviewSandbox::file(const QUuid &id, const char *extension) const
{
    return path("LinkPreviews/") + uuidText(id) + QLatin1Char('.') + QLatin1String(extension);
}

QVariantMap LinkPreviewSandbox::link(const QUuid &id, const QString &target, const QString &name)
{
    return {{"id", uuidText(id)}, {"name", name}, {"launch", QVariantMap{{"kind", "url"}, {"target", target}}}};
}
