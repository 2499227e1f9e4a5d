#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

// Renders a link's page off screen when the page names no picture that can
// be used. The answer is a PNG of the page's first screen, or nothing for a
// page that fails, takes too long or answers its main document with a
// sign-in wall (only the main document counts: a public page that embeds a
// sign-in button from an accounts host is still pictured).
class LinkSnapshotter
{
public:
    virtual ~LinkSnapshotter() = default;

    // Answers exactly once on `context`'s thread, never inside this call,
    // and not at all once `context` is gone.
    virtual void snapshot(const QUrl &url, QObject *context, std::function<void(std::optional<QByteArray>)> done) = 0;
};

// Until a renderer is installed, no page is rendered.
class NoLinkSnapshotter final : public LinkSnapshotter
{
public:
    void snapshot(const QUrl &, QObject *context, std::function<void(std::optional<QByteArray>)> done) override
    {
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
    }
};
