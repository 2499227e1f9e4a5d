#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The little of HTTP a phone share reads and writes: the first request head
// of a connection, taken apart on its raw text, and the few answers it
// writes itself.
namespace PhoneHttp {

inline constexpr qsizetype headLimit = 16384;
inline constexpr char keyItem[] = "imlet_key";
inline constexpr char gatePrefix[] = "/__imlet/";

// The head decoded as UTF-8, invalid sequences as U+FFFD.
QString headText(const QByteArray &head);
// The second word of the first non-empty line; none with fewer words.
std::optional<QString> requestTarget(const QString &head);
// Whether a target is the plain "/path?query" form a browser sends; other
// forms ("http://host/…", "//host/…", "*") could redirect a phone away.
bool isOriginForm(QStringView target);
// The first header line named `name` (any case), trimmed; none without.
std::optional<QString> headerValue(QStringView name, const QString &head);
// The value of the cookie named exactly `name` in the Cookie header.
std::optional<QString> cookieValue(QStringView name, const QString &head);
// Whether the query holds "imlet_key" with exactly `key`, compared in time
// that does not tell how much matched.
bool carriesKey(QStringView target, const QString &key);
// The target's path and query with every "imlet_key" item taken out and the
// rest kept byte for byte; "/" when nothing is left.
QString pathWithoutKey(QStringView target);
// The value of the query item named `name`, percent-decoded.
std::optional<QString> queryValue(QStringView target, QStringView name);
// A peer's address as text: dotted IPv4 also for an IPv4-mapped address,
// IPv6 without its zone; "unknown" for none.
QString endpointText(const QHostAddress &address);
// The first head's Cookie line without the `name=…` pair; every other byte
// of `bytes`, the rest of the head and what follows it, stays as it came.
QByteArray withoutCookie(const QByteArray &bytes, const QString &name);
// A name typed on the waiting page: control and bidirectional formatting
// characters out, trimmed, at most 40 characters; empty when nothing is left.
QString cleanName(const QString &typed);

// One whole answer: status line, Content-Length, "Connection: close",
// "Cache-Control: no-store", then `headers` in order, a blank line and
// the body.
QByteArray response(const QByteArray &status, const QList<QByteArray> &headers, const QByteArray &body);
QByteArray page(const QString &html, const QByteArray &status, const QList<QByteArray> &headers = {});
QByteArray redirect(const QString &target, const QList<QByteArray> &headers = {});
QByteArray gateAnswer(const QString &state, const QString &to);

} // namespace PhoneHttp
