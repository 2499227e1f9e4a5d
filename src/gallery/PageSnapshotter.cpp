/*
 * Pictures web pages by driving a headless Chromium over its DevTools protocol. Each request
 * becomes a Shot that passes through a browser context, a page target, a session, the settings,
 * the load, a settle wait and the screenshot, moved along by the browser's answers and events.
 * Events carry a session id, which m_bySession turns back into the Shot. Success, failure and
 * time-out all end in finish(), which queues the answer, disposes of the context and lets the
 * browser stop once nothing is left to do. BrowserLinkSnapshotter only fills in the settings for
 * links.
 */
#include "PageSnapshotter.h"

#include "HeadlessBrowser.h"
#include "LinkRules.h"
#include "PageFetch.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {

// Window, emulated screen and screenshot clip share this size; with both scales at 1 the PNG is
// 1280 by 800 pixels.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Current Chromium refuses or restricts the unspecified address, which local
// servers commonly announce; the same server answers on loopback.
QUrl loadable(QUrl url)
{
    if (url.host() == QLatin1String("0.0.0.0"))
        url.setHost(QStringLiteral("127.0.0.1"));
    else if (url.host() == QLatin1String("::"))
        url.setHost(QStringLiteral("::1"));
    return url;
}

QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    QJsonObject result;
    for (const auto &[key, value] : members)
        result.insert(key, value);
    return result;
}

}

// One picture under way. Its guard carries every timer and policy answer of
// the picture, so that none of them acts once the picture has ended.
struct ChromiumSnapshotter::Shot {
    // Key of the picture in m_shots.
    quint64 id = 0;
    PageShot request;
    // The answer is delivered on this object's thread; once it is gone, `done` is not called.
    QPointer<QObject> context;
    std::function<void(std::optional<QByteArray>)> done;
    std::unique_ptr<QObject> guard = std::make_unique<QObject>();
    // Empty until the browser has answered; finish() has a context to dispose of only when this is
    // set.
    QString browserContext;
    // Doubles as the id of the main frame, which is how onPaused() tells the page's own document
    // from a frame's.
    QString target;
    QString session;
    // The page's frames in processes of their own, and its workers: each is
    // a target of its own, whose requests only its own interception sees.
    QStringList innerSessions;
    // Kept from prepare(), so that attachInner() gives frames the same interception as the page.
    QJsonArray patterns;
    // Set once, by finish(). Answers from the browser are not tied to the guard, so their handlers
    // test this before going on.
    bool ended = false;
    // True while a screenshot is awaited, so that a second load does not ask for another.
    bool taking = false;
};

std::shared_ptr<PageSnapshotter> PageSnapshotter::shared()
{
    // Made at the first call, which must come after the application object exists for the quit
    // hook to be connected.
    static std::shared_ptr<ChromiumSnapshotter> snapshotter = [] {
        auto made = std::make_shared<ChromiumSnapshotter>();
        // A browser must not outlive Imlet, nor its profile folder stay behind.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, made.get(), &ChromiumSnapshotter::cancelAll);
        return made;
    }();
    return snapshotter;
}

// Without a `program` function the path comes from HeadlessBrowser::programPath. Either one is
// asked whenever a browser has to be started, not here.
ChromiumSnapshotter::ChromiumSnapshotter(std::function<QString()> program, QObject *parent)
    : QObject(parent)
    , m_program(program ? std::move(program) : std::function<QString()>(&HeadlessBrowser::programPath))
{
}

ChromiumSnapshotter::~ChromiumSnapshotter()
{
    m_shots.clear();
    m_bySession.clear();
    if (m_browser) {
        // Disconnected first, so that deleting the browser cannot call browserEnded() on an object
        // that is being torn down.
        disconnect(m_browser, nullptr, this, nullptr);
        delete m_browser;
    }
}

void ChromiumSnapshotter::cancelAll()
{
    // A copy, because finish() removes each picture from m_shots while the loop runs.
    const QList<std::shared_ptr<Shot>> shots = m_shots.values();
    for (const std::shared_ptr<Shot> &shot : shots)
        finish(shot, std::nullopt);
    // Does not wait for the disposals that finish() has just asked for. The pointer is tested
    // after the loop, since finish() may already have led to the browser's end.
    if (m_browser)
        m_browser->stop();
}

// Gives -1 while no browser runs, so a caller must test for that before using the value as a
// process group.
pid_t ChromiumSnapshotter::browserGroup() const
{
    return m_browser && m_browser->isRunning() ? m_browser->processGroup() : -1;
}

// Returns the running browser or starts one; null when there is no program or the start fails. A
// stopped browser still held here is disconnected first, so that a late ended() from it cannot end
// pictures that belong to its successor.
HeadlessBrowser *ChromiumSnapshotter::browser()
{
    if (m_browser && m_browser->isRunning())
        return m_browser;
    if (m_browser) {
        disconnect(m_browser, nullptr, this, nullptr);
        m_browser->deleteLater();
        m_browser = nullptr;
    }
    const QString program = m_program();
    if (program.isEmpty())
        return nullptr;
    auto *started = new HeadlessBrowser(program, this);
    if (!started->start()) {
        delete started;
        return nullptr;
    }
    m_browser = started;
    // The count belongs to one browser: a remainder from the previous one would keep
    // stopWhenIdle() from stopping this one.
    m_disposing = 0;
    connect(m_browser, &HeadlessBrowser::event, this, &ChromiumSnapshotter::onEvent);
    connect(m_browser, &HeadlessBrowser::ended, this, &ChromiumSnapshotter::browserEnded);
    emit browserStarted(m_browser->processGroup());
    return m_browser;
}

void ChromiumSnapshotter::snapshot(const PageShot &request, QObject *context,
                                   std::function<void(std::optional<QByteArray>)> done)
{
    auto shot = std::make_shared<Shot>();
    shot->id = m_nextShot++;
    shot->request = request;
    shot->request.url = loadable(request.url);
    shot->context = context;
    shot->done = std::move(done);
    // Registered before any work starts, so that cancelAll() and browserEnded() reach the picture
    // and stopWhenIdle() keeps the browser up for it.
    m_shots.insert(shot->id, shot);
    // Whatever happens next, the answer comes later than this call.
    QTimer::singleShot(0, shot->guard.get(), [this, shot] { begin(shot); });
}

void ChromiumSnapshotter::begin(const std::shared_ptr<Shot> &shot)
{
    HeadlessBrowser *b = browser();
    if (!b) {
        finish(shot, std::nullopt);
        return;
    }
    // The limit runs from here, once a browser is there, and spans everything from making the
    // context to the screenshot.
    QTimer::singleShot(shot->request.limit, shot->guard.get(), [this, shot] { finish(shot, std::nullopt); });
    QJsonObject contextParams;
    if (shot->request.everyRequest) {
        // Request interception never sees a WebSocket, so sockets get a
        // proxy that refuses every connection, while http and https go
        // direct, through the policy. Loopback is no exception here, as it
        // otherwise is for proxies.
        contextParams.insert(QStringLiteral("proxyServer"), QStringLiteral("http://127.0.0.1:1"));
        contextParams.insert(QStringLiteral("proxyBypassList"), QStringLiteral("<-loopback>;http://*;https://*"));
    }
    b->send(QStringLiteral("Target.createBrowserContext"), contextParams, {}, [this, shot](std::optional<QJsonObject> result) {
        if (!result)
            return finish(shot, std::nullopt);
        // Stored even for an ended picture: finish() ran before the id was known and could dispose
        // of nothing, so that falls to this answer.
        shot->browserContext = result->value(QStringLiteral("browserContextId")).toString();
        if (shot->ended) {
            // The picture ended while its context was being made.
            ++m_disposing;
            m_browser->send(QStringLiteral("Target.disposeBrowserContext"),
                            object({{QStringLiteral("browserContextId"), shot->browserContext}}), {},
                            [this](std::optional<QJsonObject>) {
                                --m_disposing;
                                stopWhenIdle();
                            });
            return;
        }
        openTarget(shot);
    });
}

void ChromiumSnapshotter::openTarget(const std::shared_ptr<Shot> &shot)
{
    const QString context = shot->browserContext;
    // This setting and the next apply to the whole browser context and are sent before it has a
    // page. No callback is passed, so a failure of either does not end the picture.
    m_browser->send(QStringLiteral("Browser.setDownloadBehavior"),
                    object({{QStringLiteral("behavior"), QStringLiteral("deny")},
                            {QStringLiteral("browserContextId"), context}}));
    // Granting an empty list refuses every permission to every origin.
    m_browser->send(QStringLiteral("Browser.grantPermissions"),
                    object({{QStringLiteral("permissions"), QJsonArray()},
                            {QStringLiteral("browserContextId"), context}}));
    // The page starts blank, so that interception and emulation can be set up before navigate()
    // loads the real address.
    m_browser->send(QStringLiteral("Target.createTarget"),
                    object({{QStringLiteral("url"), QStringLiteral("about:blank")},
                            {QStringLiteral("browserContextId"), context},
                            {QStringLiteral("width"), kWidth},
                            {QStringLiteral("height"), kHeight}}),
                    {}, [this, shot](std::optional<QJsonObject> result) {
                        // Nothing to clean up here: finish() knew the context by then, and
                        // disposing of it closes the targets made in it.
                        if (shot->ended)
                            return;
                        if (!result)
                            return finish(shot, std::nullopt);
                        shot->target = result->value(QStringLiteral("targetId")).toString();
                        // With "flatten" the session shares the browser's one connection, and its
                        // messages are told apart by session id.
                        m_browser->send(QStringLiteral("Target.attachToTarget"),
                                        object({{QStringLiteral("targetId"), shot->target},
                                                {QStringLiteral("flatten"), true}}),
                                        {}, [this, shot](std::optional<QJsonObject> attached) {
                                            if (shot->ended)
                                                return;
                                            if (!attached)
                                                return finish(shot, std::nullopt);
                                            shot->session = attached->value(QStringLiteral("sessionId")).toString();
                                            // Entered before prepare(), whose commands may already
                                            // bring events for this session.
                                            m_bySession.insert(shot->session, shot);
                                            prepare(shot);
                                        });
                    });
}

void ChromiumSnapshotter::prepare(const std::shared_ptr<Shot> &shot)
{
    // The page is loaded only once every setting has been answered: Chromium
    // answers some in the page's renderer, and a load begun earlier could
    // slip past the request policy or end before its load is reported.
    auto unanswered = std::make_shared<int>(0);
    // Runs for each setting's answer. With a user agent there are five settings: the count rises
    // to 5 as they are sent, and the fifth good answer brings it to 0 and starts the load. One
    // failed setting ends the picture instead.
    auto settled = [this, shot, unanswered](std::optional<QJsonObject> result) {
        if (shot->ended)
            return;
        if (!result)
            return finish(shot, std::nullopt);
        if (--*unanswered == 0)
            navigate(shot);
    };
    // Counts before sending. This relies on send() not answering from inside its own call: an
    // answer to the first setting would otherwise bring the count to 0 and load the page before
    // the others are sent.
    auto setting = [this, shot, unanswered, settled](const QString &method, const QJsonObject &params) {
        ++*unanswered;
        m_browser->send(method, params, shot->session, settled);
    };

    setting(QStringLiteral("Page.enable"), {});
    setting(QStringLiteral("Emulation.setDeviceMetricsOverride"),
            object({{QStringLiteral("width"), kWidth},
                    {QStringLiteral("height"), kHeight},
                    {QStringLiteral("deviceScaleFactor"), 1},
                    {QStringLiteral("mobile"), false}}));
    if (shot->request.userAgent) {
        QJsonObject agent = object({{QStringLiteral("userAgent"), *shot->request.userAgent}});
        // The language is a parameter of the user agent override, so it takes effect only together
        // with a user agent.
        if (shot->request.acceptLanguage)
            agent.insert(QStringLiteral("acceptLanguage"), *shot->request.acceptLanguage);
        setting(QStringLiteral("Emulation.setUserAgentOverride"), agent);
    }
    QJsonArray patterns;
    QJsonObject requests = object({{QStringLiteral("urlPattern"), QStringLiteral("*")},
                                   {QStringLiteral("requestStage"), QStringLiteral("Request")}});
    // Without a resource type the pattern pauses scripts, images and all other requests too; with
    // it, only documents, those of frames included.
    if (!shot->request.everyRequest)
        requests.insert(QStringLiteral("resourceType"), QStringLiteral("Document"));
    patterns.append(requests);
    // Pauses a document a second time when its answer arrives, before the page gets the body, so
    // that refuseMainAnswer can judge the status.
    if (shot->request.refuseMainAnswer)
        patterns.append(object({{QStringLiteral("urlPattern"), QStringLiteral("*")},
                                {QStringLiteral("resourceType"), QStringLiteral("Document")},
                                {QStringLiteral("requestStage"), QStringLiteral("Response")}}));
    shot->patterns = patterns;
    setting(QStringLiteral("Fetch.enable"), object({{QStringLiteral("patterns"), patterns}}));
    // Has to be settled before the load as well, or a frame in a process of its own could start
    // without being held.
    setting(QStringLiteral("Target.setAutoAttach"), autoAttach());
}

QJsonObject ChromiumSnapshotter::autoAttach()
{
    // Held until their requests are intercepted too.
    return object({{QStringLiteral("autoAttach"), true},
                   {QStringLiteral("waitForDebuggerOnStart"), true},
                   {QStringLiteral("flatten"), true}});
}

void ChromiumSnapshotter::attachInner(const std::shared_ptr<Shot> &shot, const QJsonObject &params)
{
    const QString inner = params.value(QStringLiteral("sessionId")).toString();
    if (inner.isEmpty())
        return;
    shot->innerSessions.append(inner);
    // Leads the inner session to the same picture, so a frame's paused requests meet the same
    // policy as the page's.
    m_bySession.insert(inner, shot);
    // A dedicated worker's requests are its frame's, and intercepted there.
    const QString type = params.value(QStringLiteral("targetInfo")).toObject().value(QStringLiteral("type")).toString();
    if (type != QLatin1String("iframe")) {
        // It was held at its start like a frame, and would never run without this.
        m_browser->send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, inner);
        return;
    }
    // Two answers are awaited, for the interception and for the auto-attach, which covers frames
    // nested inside this one. Only after both is the frame let go.
    auto unanswered = std::make_shared<int>(2);
    auto settled = [this, shot, inner, unanswered](std::optional<QJsonObject> result) {
        if (shot->ended)
            return;
        // A frame that cannot be watched must not run unwatched.
        if (!result)
            return finish(shot, std::nullopt);
        if (--*unanswered == 0)
            m_browser->send(QStringLiteral("Runtime.runIfWaitingForDebugger"), {}, inner);
    };
    m_browser->send(QStringLiteral("Fetch.enable"), object({{QStringLiteral("patterns"), shot->patterns}}), inner,
                    settled);
    m_browser->send(QStringLiteral("Target.setAutoAttach"), autoAttach(), inner, settled);
}

void ChromiumSnapshotter::navigate(const std::shared_ptr<Shot> &shot)
{
    // A good answer starts nothing: the picture waits for Page.loadEventFired, and the limit ends
    // it if that never comes.
    m_browser->send(
        QStringLiteral("Page.navigate"), object({{QStringLiteral("url"), shot->request.url.toString(QUrl::FullyEncoded)}}),
        shot->session,
        [this, shot](std::optional<QJsonObject> navigated) {
            // A refused or failed load shows Chromium's error page, which is
            // no picture of the page.
            if (!navigated || navigated->contains(QStringLiteral("errorText")))
                finish(shot, std::nullopt);
        },
        HeadlessBrowser::Wait::onPage);
}

void ChromiumSnapshotter::onEvent(const QString &method, const QJsonObject &params, const QString &sessionId)
{
    // Looked up by the session named in the parameters, which is the one that went away;
    // `sessionId` is the one that reports it.
    if (method == QLatin1String("Target.detachedFromTarget")) {
        const QString detached = params.value(QStringLiteral("sessionId")).toString();
        const std::shared_ptr<Shot> shot = m_bySession.value(detached);
        // finish() has already removed an ended picture's sessions, so the detachment that follows
        // its disposal stops here.
        if (!shot)
            return;
        // The page's renderer died or the page closed itself; an inner
        // frame or worker may simply go.
        if (detached == shot->session) {
            finish(shot, std::nullopt);
        } else {
            shot->innerSessions.removeAll(detached);
            m_bySession.remove(detached);
        }
        return;
    }
    const std::shared_ptr<Shot> shot = m_bySession.value(sessionId);
    if (!shot || shot->ended)
        return;
    if (method == QLatin1String("Fetch.requestPaused")) {
        onPaused(shot, sessionId, params);
    } else if (method == QLatin1String("Target.attachedToTarget")) {
        attachInner(shot, params);
    } else if (sessionId != shot->session) {
        // Frames and workers count only for paused requests and attachments, handled above. A
        // frame's own load event must not trigger the picture.
        return;
    } else if (method == QLatin1String("Page.loadEventFired")) {
        // A page that loads again schedules another picture; the first one
        // taken is the answer.
        QTimer::singleShot(shot->request.settle, shot->guard.get(), [this, shot] { take(shot); });
    } else if (method == QLatin1String("Page.javascriptDialogOpening")) {
        // An open alert or confirm halts the page's scripts and could hold back the load event
        // until the limit runs out.
        m_browser->send(QStringLiteral("Page.handleJavaScriptDialog"), object({{QStringLiteral("accept"), false}}),
                        sessionId);
    } else if (method == QLatin1String("Inspector.targetCrashed")) {
        finish(shot, std::nullopt);
    }
}

// Settles a paused request with one reply on the session that reported it: fail it, continue its
// answer or continue the request. Without a reply the request would hang. Only a refused main
// document ends the picture; a refused image or frame is just missing from it.
void ChromiumSnapshotter::onPaused(const std::shared_ptr<Shot> &shot, const QString &session, const QJsonObject &params)
{
    const QString requestId = params.value(QStringLiteral("requestId")).toString();
    const QUrl url(params.value(QStringLiteral("request")).toObject().value(QStringLiteral("url")).toString());
    // Chromium names a page's main frame after its target.
    const bool mainDocument = params.value(QStringLiteral("resourceType")).toString() == QLatin1String("Document")
        && params.value(QStringLiteral("frameId")).toString() == shot->target;
    auto refuse = [this, shot, requestId, session, mainDocument] {
        m_browser->send(QStringLiteral("Fetch.failRequest"),
                        object({{QStringLiteral("requestId"), requestId},
                                {QStringLiteral("errorReason"), QStringLiteral("BlockedByClient")}}),
                        session);
        if (mainDocument)
            finish(shot, std::nullopt);
    };

    // The same event reports both stages; one of these two fields is present only when the pause
    // is at the answer.
    const bool answered = params.contains(QStringLiteral("responseStatusCode"))
        || params.contains(QStringLiteral("responseErrorReason"));
    if (answered) {
        // After a network error there is no status code and this reads 0, so refuseMainAnswer must
        // cope with 0.
        const int status = params.value(QStringLiteral("responseStatusCode")).toInt();
        if (mainDocument && shot->request.refuseMainAnswer && shot->request.refuseMainAnswer(url, status))
            return refuse();
        m_browser->send(QStringLiteral("Fetch.continueResponse"), object({{QStringLiteral("requestId"), requestId}}),
                        session);
        return;
    }
    // Without a policy every request goes ahead, though the main document's answer may still be
    // refused above.
    if (!shot->request.policy) {
        m_browser->send(QStringLiteral("Fetch.continueRequest"), object({{QStringLiteral("requestId"), requestId}}),
                        session);
        return;
    }
    // The verdict may come later, so the policy gets the guard as its context: a verdict due after
    // the guard is deleted is dropped.
    QObject *guard = shot->guard.get();
    shot->request.policy(url, guard, [this, shot, requestId, session, refuse](bool allowed) {
        // Still needed besides the guard, which finish() deletes only later: a verdict can arrive
        // in between.
        if (shot->ended)
            return;
        if (!allowed)
            return refuse();
        m_browser->send(QStringLiteral("Fetch.continueRequest"), object({{QStringLiteral("requestId"), requestId}}),
                        session);
    });
}

void ChromiumSnapshotter::take(const std::shared_ptr<Shot> &shot)
{
    // Two load events set two settle timers. The first to fire asks for the screenshot; the second
    // returns here, whether that screenshot is still awaited or has already ended the picture.
    if (shot->ended || shot->taking)
        return;
    shot->taking = true;
    // Cuts the picture to the first screen, measured from the page's top left corner, however long
    // the page is.
    const QJsonObject clip = object({{QStringLiteral("x"), 0},
                                     {QStringLiteral("y"), 0},
                                     {QStringLiteral("width"), kWidth},
                                     {QStringLiteral("height"), kHeight},
                                     {QStringLiteral("scale"), 1}});
    m_browser->send(QStringLiteral("Page.captureScreenshot"),
                    object({{QStringLiteral("format"), QStringLiteral("png")}, {QStringLiteral("clip"), clip}}),
                    shot->session, [this, shot](std::optional<QJsonObject> result) {
                        shot->taking = false;
                        if (!result)
                            return finish(shot, std::nullopt);
                        const QByteArray png =
                            QByteArray::fromBase64(result->value(QStringLiteral("data")).toString().toLatin1());
                        // Data that decodes to nothing counts as a failure, so that `done` gets no
                        // answer rather than an empty PNG.
                        finish(shot, png.isEmpty() ? std::nullopt : std::optional<QByteArray>(png));
                    });
}

// Ends a picture at whatever stage it has reached: ids that are still empty stand for steps not
// taken and are skipped. The first call decides the answer; a later one, such as a screenshot
// failing after the limit has run out, returns at once.
void ChromiumSnapshotter::finish(const std::shared_ptr<Shot> &shot, std::optional<QByteArray> png)
{
    if (shot->ended)
        return;
    shot->ended = true;
    // Drops the limit, the settle waits and the policy answers still due;
    // later, since one of them may be what ends the picture.
    shot->guard.release()->deleteLater();
    // `shot` is a reference and this drops the map's own pointer, so callers must hold one of
    // their own and not pass an element of m_shots.
    m_shots.remove(shot->id);
    if (!shot->session.isEmpty())
        m_bySession.remove(shot->session);
    for (const QString &inner : std::as_const(shot->innerSessions))
        m_bySession.remove(inner);
    // Disposing of the context closes its page and forgets everything it kept.
    if (!shot->browserContext.isEmpty() && m_browser && m_browser->isRunning()) {
        // Counted until it is answered, so that stopWhenIdle() leaves the browser running long
        // enough to carry it out.
        ++m_disposing;
        m_browser->send(QStringLiteral("Target.disposeBrowserContext"),
                        object({{QStringLiteral("browserContextId"), shot->browserContext}}), {},
                        [this](std::optional<QJsonObject>) {
                            --m_disposing;
                            stopWhenIdle();
                        });
    }
    // Queued, so `done` runs on the context's thread and not inside finish(). If the context is
    // destroyed before delivery, the call goes with it.
    if (shot->context) {
        QMetaObject::invokeMethod(
            shot->context.data(), [done = std::move(shot->done), png = std::move(png)] { done(png); },
            Qt::QueuedConnection);
    }
    // Lets go of what the callback captured, since browser answers still due may hold the Shot for
    // longer.
    shot->done = nullptr;
    stopWhenIdle();
}

void ChromiumSnapshotter::stopWhenIdle()
{
    // With two pictures, the end of the first leaves the second in m_shots, so the browser stays.
    // The end of the second leaves its disposal counted, and the answer to the last disposal calls
    // this again and stops the browser.
    if (!m_shots.isEmpty() || m_disposing > 0 || !m_browser)
        return;
    // ended() comes back through browserEnded(), which lets go of it.
    m_browser->stop();
}

void ChromiumSnapshotter::browserEnded()
{
    HeadlessBrowser *gone = m_browser;
    // Cleared before the pictures are finished, so that finish() neither sends to the ended
    // browser nor stops it again.
    m_browser = nullptr;
    m_disposing = 0;
    if (gone) {
        disconnect(gone, nullptr, this, nullptr);
        gone->deleteLater();
    }
    // A browser that died or hung takes its pictures with it.
    const QList<std::shared_ptr<Shot>> shots = m_shots.values();
    for (const std::shared_ptr<Shot> &shot : shots)
        finish(shot, std::nullopt);
}

BrowserLinkSnapshotter::BrowserLinkSnapshotter(std::shared_ptr<PageSnapshotter> pages, AddressPolicy policy)
    : m_pages(std::move(pages))
    , m_policy(std::move(policy))
{
}

// Settings for a page from outside: its requests meet the address policy, and its main document's
// answer meets the sign-in rules that the page reading uses too.
PageShot BrowserLinkSnapshotter::shotOf(const QUrl &url, const AddressPolicy &policy)
{
    PageShot shot;
    shot.url = url;
    // Lets the policy see scripts, images and the like besides documents, and brings in the proxy
    // that refuses WebSockets.
    shot.everyRequest = true;
    // Holds its own copy of the policy, because the picture goes on after this function and its
    // caller have returned.
    shot.policy = [policy](const QUrl &request, QObject *context, std::function<void(bool)> verdict) {
        policy.check(request, context, std::move(verdict));
    };
    shot.refuseMainAnswer = [](const QUrl &answered, int status) { return looksLikeSignInWall(answered, status); };
    // The identity and language that PageFetch sends, so that the picture and the page reading ask
    // for the page alike.
    shot.userAgent = QString::fromLatin1(PageFetch::userAgent);
    shot.acceptLanguage = QString::fromLatin1(PageFetch::acceptLanguage);
    // The page gets 1000 ms after its load event to finish drawing. That wait counts towards the
    // 15000 ms limit, so a page whose load event comes later than about 14 seconds gives no
    // picture.
    shot.settle = std::chrono::milliseconds(1000);
    shot.limit = std::chrono::milliseconds(15000);
    return shot;
}

void BrowserLinkSnapshotter::snapshot(const QUrl &url, QObject *context,
                                      std::function<void(std::optional<QByteArray>)> done)
{
    m_pages->snapshot(shotOf(url, m_policy), context, std::move(done));
}
