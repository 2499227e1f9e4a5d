#include "PageFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace {

// Link pages are outside sites: nothing they set is kept, nothing is sent.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// An HTTP answer arrived: Qt reports error statuses as errors, but their
// pages are answers like any other. The other codes mean the transfer itself
// failed (connection, time-out, cancel, TLS, redirects, protocol).
bool isAnswerStatusError(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError || (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// As many hops as browsers follow.
constexpr int kMostRedirects = 20;

} // namespace

const QByteArray PageFetch::userAgent = QByteArrayLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
    "Safari/605.1.15");
const QByteArray PageFetch::acceptLanguage = QByteArrayLiteral("en");

PageFetch *PageFetch::start(const QUrl &url, const PageFetchOptions &options)
{
    auto *fetch = new PageFetch(url, options);
    fetch->m_deadline.start();
    // Later, so that the caller can connect to `finished` first even when a
    // literal address is refused at once.
    QMetaObject::invokeMethod(
        fetch,
        [fetch] {
            fetch->m_options.policy.check(fetch->m_url, fetch, [fetch](bool allowed) {
                if (allowed)
                    fetch->send(fetch->m_url);
                else
                    fetch->answer(std::nullopt);
            });
        },
        Qt::QueuedConnection);
    return fetch;
}

PageFetch::PageFetch(const QUrl &url, const PageFetchOptions &options)
    : m_url(url)
    , m_options(options)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setCookieJar(new NoCookies(m_manager));
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(m_options.overallTimeout);
    connect(&m_deadline, &QTimer::timeout, this, [this] { answer(std::nullopt); });
}

void PageFetch::cancel()
{
    m_answered = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    m_deadline.stop();
    deleteLater();
}

void PageFetch::send(const QUrl &url)
{
    if (m_answered)
        return;
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("Accept-Language", acceptLanguage);
    request.setTransferTimeout(int(m_options.transferTimeout.count()));
    // Redirects are followed here, hop by hop, so that each hop meets the
    // address policy before anything is sent to it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!m_options.extraTrust.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_options.extraTrust);
        request.setSslConfiguration(tls);
    }
    m_body.clear();
    m_reply = m_manager->get(request);
    // Keeps a fast huge body from piling up in memory before it is read.
    m_reply->setReadBufferSize(64 * 1024);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!followRedirect())
            overLimit();
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &PageFetch::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &PageFetch::replyFinished);
}

bool PageFetch::followRedirect()
{
    if (m_answered || !m_reply)
        return true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = m_reply->rawHeader("Location");
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || location.isEmpty())
        return false;

    const QUrl from = m_reply->url();
    const QUrl to = from.resolved(QUrl(QString::fromUtf8(location)));
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply.clear();
    if (++m_hops > kMostRedirects || !AddressPolicy::isAllowedHop(from, to)) {
        answer(std::nullopt);
        return true;
    }
    m_options.policy.check(to, this, [this, to](bool allowed) {
        if (allowed)
            send(to);
        else
            answer(std::nullopt);
    });
    return true;
}

bool PageFetch::overLimit()
{
    if (m_answered || !m_options.refuseAtLimit)
        return m_answered;
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (m_body.size() >= m_options.byteLimit || (announced.isValid() && announced.toLongLong() >= m_options.byteLimit)) {
        answer(std::nullopt);
        return true;
    }
    return false;
}

void PageFetch::readBody()
{
    if (followRedirect() || overLimit())
        return;
    while (m_reply->bytesAvailable() > 0 && m_body.size() < m_options.byteLimit)
        m_body += m_reply->read(m_options.byteLimit - m_body.size());
    if (overLimit())
        return;
    if (m_body.size() >= m_options.byteLimit)
        replyFinished();
}

// Called when the reply is done, or early once the byte limit is reached:
// the status and final address are known as soon as the headers are in.
void PageFetch::replyFinished()
{
    if (followRedirect() || overLimit())
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool full = m_body.size() >= m_options.byteLimit;
    if (!full) {
        if (!m_reply->isFinished())
            return;
        readBody();
        if (m_answered)
            return;
        if (!isAnswerStatusError(m_reply->error())) {
            answer(std::nullopt);
            return;
        }
    }
    if (!status.isValid()) {
        answer(std::nullopt);
        return;
    }
    FetchedPage page;
    page.requestedURL = m_url;
    page.finalURL = m_reply->url();
    page.status = status.toInt();
    page.body = m_body.left(m_options.byteLimit);
    answer(std::move(page));
}

void PageFetch::answer(std::optional<FetchedPage> page)
{
    if (m_answered)
        return;
    m_answered = true;
    m_deadline.stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    emit finished(std::move(page));
    deleteLater();
}
