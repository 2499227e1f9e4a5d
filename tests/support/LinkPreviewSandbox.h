#pragma once

#include "Sandbox.h"

#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <optional>

// A sandbox whose shared link preview store keeps its files in the
// sandbox's "LinkPreviews" and never fetches; the store and the theme are
// as they were again after the test.
class LinkPreviewSandbox : public Sandbox
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The store's file of the imlet with this extension ("image", "icon", "json").
    QString file(const QUuid &id, const char *extension) const;
    // A link imlet as the views are handed it.
    static QVariantMap link(const QUuid &id, const QString &target, const QString &name = QStringLiteral("Handbook"));

private:
    std::optional<QString> m_previousFolder;
    bool m_previousCanFetch = false;
};
