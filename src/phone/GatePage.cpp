/*
 * Builds the gate page as one HTML string with its style and script inline, so the browser makes
 * no further request for them. The names are escaped first, then worked into the byline and
 * status, and all parts are joined at the end. The waiting state adds a name form and a script
 * that keeps asking for the decision; the denied state has neither, so it stays as it is until the
 * page is loaded again.
 */
#include "GatePage.h"

#include <QStringList>

namespace {

// The colours are variables, so the dark scheme only redefines five of them; the accent is the
// same in both.
const char styleSheet[] = R"(<style>
:root{--bg:#f2f2f7;--card:#fff;--text:#1d1d1f;--muted:#6e6e73;--line:rgba(0,0,0,.09);--accent:#4F6BF5}
@media (prefers-color-scheme:dark){:root{--bg:#000;--card:#1c1c1e;--text:#f5f5f7;--muted:#98989d;--line:rgba(255,255,255,.12)}}
body{margin:0;min-height:100vh;display:grid;place-items:center;background:var(--bg);color:var(--text);font:17px/1.4 -apple-system,system-ui,sans-serif;-webkit-font-smoothing:antialiased}
.card{width:min(340px,86vw);border-radius:24px;padding:34px 26px 26px;text-align:center;background:var(--card);box-shadow:0 12px 40px rgba(0,0,0,.08)}
.icon{width:76px;height:76px;border-radius:18px;display:block;margin:0 auto 14px;box-shadow:0 4px 14px rgba(0,0,0,.16)}
h1{font-size:22px;font-weight:650;letter-spacing:-0.01em;margin:0 0 6px}
.by{display:inline-flex;align-items:center;gap:7px;color:var(--muted);font-size:15px}
.by img{width:22px;height:22px;border-radius:50%;object-fit:cover}
.status{margin-top:24px;padding-top:22px;border-top:1px solid var(--line);font-size:16px}
.spin{display:inline-block;width:16px;height:16px;box-sizing:border-box;border:2px solid var(--line);border-top-color:var(--accent);border-radius:50%;vertical-align:-3px;margin-right:9px;animation:spin 1s linear infinite}
@keyframes spin{to{transform:rotate(360deg)}}
.name{display:flex;gap:8px;margin-top:20px}
.name input{flex:1;min-width:0;font-size:16px;padding:10px 12px;border-radius:12px;border:1px solid var(--line);background:transparent;color:inherit}
.name button{font-size:15px;font-weight:600;padding:10px 16px;border:0;border-radius:12px;background:var(--accent);color:#fff}
.hint{color:var(--muted);font-size:13px;margin-top:8px}
</style>)";

// The script looks up the form as soon as it runs, so it must come after the form in the page.
// Polling repeats 1.5 seconds after an undecided answer and 3 seconds after a failed request.
// "allowed" replaces the page with the address in `to`, leaving no waiting page to go back to, and
// "denied" reloads. It reads the `state` and `to` members that PhoneHttp::gateAnswer writes, so
// the names must change together.
const char pollScript[] = R"(<script>
document.getElementById('f').addEventListener('submit',function(e){e.preventDefault();var v=document.getElementById('n').value.trim();if(!v)return;fetch('/__imlet/name?n='+encodeURIComponent(v),{cache:'no-store'}).then(function(){var f=document.getElementById('f');f.parentNode.removeChild(f);document.getElementById('h').textContent='Sent as '+v+'.';}).catch(function(){});});
(function poll(){fetch('/__imlet/status',{cache:'no-store'}).then(function(r){return r.json();}).then(function(j){if(j.state==='allowed'){location.replace(j.to);}else if(j.state==='denied'){location.reload();}else{setTimeout(poll,1500);}}).catch(function(){setTimeout(poll,3000);});})();
</script>)";

} // namespace

// Replaces one character at a time in a single pass, so the "&" of an entity just written is not
// escaped again: "a<b" becomes "a&lt;b". Covering both kinds of quote lets the result stand inside
// a quoted attribute as well as in running text.
QString htmlEscape(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        case u'\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString GatePage::html(State state) const
{
    const QString app = htmlEscape(appName);
    // From here on `owner` is already HTML and never empty, so it can be joined into the page
    // directly.
    const QString owner = ownerName.isEmpty() ? QStringLiteral("the owner") : htmlEscape(ownerName);

    // Without an image the part stays empty, and the page has no image element at all instead of a
    // broken one.
    QString icon;
    if (iconDataURI)
        icon = QStringLiteral("<img class=icon src=\"%1\" alt=\"\">").arg(*iconDataURI);
    QString photo;
    if (photoDataURI)
        photo = QStringLiteral("<img src=\"%1\" alt=\"\">").arg(*photoDataURI);

    // "Anna's MacBook" already says whose it is.
    QStringList by;
    // The comparison uses the raw names, because escaping would change an apostrophe or "&" in
    // them. Letter case is ignored, so "anna" is left out beside "Anna's MacBook", while "Anna"
    // and "Studio" give "Anna · Studio".
    if (!ownerName.isEmpty() && !macName.contains(ownerName, Qt::CaseInsensitive))
        by.append(htmlEscape(ownerName));
    if (!macName.isEmpty())
        by.append(htmlEscape(macName));

    QString status;
    QString extra;
    if (state == State::waiting) {
        status = QStringLiteral("<span class=spin></span>Waiting for ") + owner + QStringLiteral(" to allow this device");
        // The IDs f, n and h are the ones the poll script looks up; once the name is sent, the
        // script removes the form and writes the confirmation into the hint.
        extra = QStringLiteral("<form id=f class=name><input id=n maxlength=40 placeholder=\"Your name (optional)\" "
                               "autocomplete=name enterkeyhint=send><button>Send</button></form>\n"
                               "<p class=hint id=h>Lets ")
              + owner + QStringLiteral(" know who's asking.</p>") + QString::fromUtf8(pollScript);
    } else {
        QString capital = owner;
        // Indexing the first character relies on `owner` not being empty; the fallback "the owner"
        // becomes "The owner" at the start of the sentence.
        capital[0] = capital[0].toUpper();
        status = capital + QStringLiteral(" didn\u2019t allow this device.");
    }

    // The parts are joined with + and not filled in with arg(), so a "%1" inside a name stays
    // plain text.
    return QStringLiteral("<!doctype html><html lang=en><head><meta charset=utf-8>"
                          "<meta name=viewport content=\"width=device-width,initial-scale=1\">\n"
                          "<meta name=color-scheme content=\"light dark\"><title>")
         + app + QStringLiteral("</title>") + QString::fromUtf8(styleSheet)
         + QStringLiteral("</head><body><main class=card>\n") + icon + QStringLiteral("<h1>") + app
         + QStringLiteral("</h1>\n<div class=by>") + photo + by.join(QStringLiteral(" \u00b7 "))
         + QStringLiteral("</div>\n<div class=status>") + status + QStringLiteral("</div>\n") + extra
         + QStringLiteral("\n</main></body></html>");
}

// Being static, it has no access to a share's names or images, so the answer is the same whichever
// share is running.
QString GatePage::lockedPage()
{
    return QStringLiteral(
        "<!doctype html><html lang=en><head><meta charset=utf-8>"
        "<meta name=viewport content=\"width=device-width,initial-scale=1\">"
        "<meta name=color-scheme content=\"light dark\"><title>Imlet</title></head>"
        "<body style=\"font:17px -apple-system,system-ui;display:grid;place-items:center;min-height:90vh;margin:0;"
        "text-align:center\"><div><div style=\"font-size:44px\">\U0001F512</div>"
        "<h1 style=\"margin:12px 0 6px\">Scan the code in Imlet</h1>"
        "<p style=\"opacity:.6;max-width:22em\">This app is shared from a computer with Imlet. Open \u201cOpen on "
        "iPhone\u2026\u201d there and scan its code to get in.</p></div></body></html>");
}
