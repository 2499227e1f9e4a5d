#pragma once

#include "AddressPolicy.h"
#include "LinkSnapshotter.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class HeadlessBrowser;

// One picture of a page: what to load, which of its requests may go out,
// and how long to wait.
struct PageShot {
    QUrl url;

    // Decides on one request of the page, at once or later, through
    // `verdict`; `context` lives as long as the picture is being taken. A
    // main document refused ends the picture with nothing.
    using Policy = std::function<void(const QUrl &url, QObject *context, std::function<void(bool allowed)> verdict)>;
    Policy policy;
    // Whether the policy sees every request of the page, or only the
    // documents of its frames. A page whose every request is checked opens
    // no WebSocket.
    bool everyRequest = false;

    // Whether the main document's answer ends the picture with nothing (a
    // sign-in wall, say). The answers of inner frames are never asked about.
    std::function<bool(const QUrl &url, int status)> refuseMainAnswer;

    // The browser's identity and language towards the page; the browser's
    // own when absent.
    std::optional<QString> userAgent;
    std::optional<QString> acceptLanguage;

    // The wait after the page has loaded, and the limit of the whole.
    std::chrono::milliseconds settle{1000};
    std::chrono::milliseconds limit{15000};
};

// Pictures web pages off screen: a PNG of the page's first 1280 × 800
// pixels, or nothing when the page fails, is refused or takes too long.
// Failures are never reported or logged.
class PageSnapshotter
{
public:
    virtual ~PageSnapshotter() = default;

    // Answers exactly once on `context`'s thread, never inside this call,
    // and not at all once `context` is gone.
    virtual void snapshot(const PageShot &shot, QObject *context,
                          std::function<void(std::optional<QByteArray> png)> done) = 0;

    // The application's snapshotter, over the installed browser.
    static std::shared_ptr<PageSnapshotter> shared();
};

// Pictures pages in headless Chromium (HeadlessBrowser). One browser serves
// every picture under way, each in a fresh browser context of its own that
// is disposed at its end; the browser is started when a picture is asked for
// and stopped once none is left. Without an installed browser every picture
// is nothing. Used on the main thread only.
class ChromiumSnapshotter final : public QObject, public PageSnapshotter
{
    Q_OBJECT

public:
    // `program` names the browser at each start; empty means none installed.
    explicit ChromiumSnapshotter(std::function<QString()> program = {}, QObject *parent = nullptr);
    ~ChromiumSnapshotter() override;

    void snapshot(const PageShot &shot, QObject *context,
                  std::function<void(std::optional<QByteArray> png)> done) override;

    // Ends every picture under way with nothing and stops the browser, as
    // when Imlet quits.
    void cancelAll();

    // The running browser's process group; -1 while none runs.
    pid_t browserGroup() const;
    // Pictures asked for and not yet answered.
    int pending() const { return int(m_shots.size()); }

signals:
    void browserStarted(pid_t group);

private:
    struct Shot;

    HeadlessBrowser *browser();
    void begin(const std::shared_ptr<Shot> &shot);
    void openTarget(const std::shared_ptr<Shot> &shot);
    void prepare(const std::shared_ptr<Shot> &shot);
    void navigate(const std::shared_ptr<Shot> &shot);
    void onEvent(const QString &method, const QJsonObject &params, const QString &sessionId);
    void onPaused(const std::shared_ptr<Shot> &shot, const QString &session, const QJsonObject &params);
    void attachInner(const std::shared_ptr<Shot> &shot, const QJsonObject &params);
    static QJsonObject autoAttach();
    void take(const std::shared_ptr<Shot> &shot);
    void finish(const std::shared_ptr<Shot> &shot, std::optional<QByteArray> png);
    void stopWhenIdle();
    void browserEnded();

    std::function<QString()> m_program;
    HeadlessBrowser *m_browser = nullptr;
    QHash<quint64, std::shared_ptr<Shot>> m_shots;
    QHash<QString, std::shared_ptr<Shot>> m_bySession;
    // Browser contexts whose disposal has not been answered yet.
    int m_disposing = 0;
    quint64 m_nextShot = 1;
};

// Renders a link's page with the identity and limits of a link preview:
// 15 seconds in all, the picture a second after the page has loaded; every
// request of the page must pass the address policy, and a main document
// answered with a sign-in wall gives nothing.
class BrowserLinkSnapshotter final : public LinkSnapshotter
{
public:
    explicit BrowserLinkSnapshotter(std::shared_ptr<PageSnapshotter> pages, AddressPolicy policy = {});

    static PageShot shotOf(const QUrl &url, const AddressPolicy &policy);

    void snapshot(const QUrl &url, QObject *context, std::function<void(std::optional<QByteArray>)> done) override;

private:
    std::shared_ptr<PageSnapshotter> m_pages;
    AddressPolicy m_policy;
};
