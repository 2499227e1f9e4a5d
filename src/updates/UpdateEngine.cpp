/*
 * Checks a signed feed for a newer build, downloads and unpacks it beside the installed ones, and
 * switches the "current" link to it. A check, its offer, the download and the unpacking form one
 * flow with a number in m_flow; callbacks remember that number and do nothing once it has moved
 * on. Network replies and driver answers drive the flow from step to step, and endFlow() or fail()
 * closes it. An unpacked build outlives its flow in m_staged, and finishAtQuit() makes it the
 * current one. m_silent and m_shown decide how much of this the driver gets to see.
 */
#include "UpdateEngine.h"

#include "Defaults.h"
#include "UpdateArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QtConcurrent>

#include <cstdio>
#include <unistd.h>

namespace {

// A feed is a short document; anything longer is not one.
constexpr qint64 maximumFeedSize = 1 << 20;

// Wraps a callback so that only its first call runs. The state is shared because copies of a
// std::function must count as the same callback.
template <typename... Args, typename Action>
std::function<void(Args...)> once(Action action)
{
    auto pending = std::make_shared<std::function<void(Args...)>>(std::move(action));
    return [pending](Args... args) {
        if (!*pending)
            return;
        // Emptied before the call, so a second call made from inside the action finds nothing to
        // run.
        auto run = std::exchange(*pending, {});
        run(args...);
    };
}

}

UpdateEngine::UpdateEngine(Settings settings, Defaults &defaults, UpdateUserDriver &driver,
                           QList<QSslCertificate> trustedCertificates, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_defaults(defaults)
    , m_driver(driver)
    , m_trusted(std::move(trustedCertificates))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_network->setStrictTransportSecurityEnabled(true);
    // The wall clock is looked at often, so a day that passed while the
    // computer slept is noticed soon after it wakes.
    m_schedule.setInterval(std::chrono::minutes(10));
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        // Without a stored yes this tick does nothing, and a tick during a running flow is passed
        // over, not queued.
        if (automaticallyChecks() && !m_busy) {
            std::optional<QDateTime> last;
            if (const auto text = m_defaults.stringValue(lastCheckKey))
                last = QDateTime::fromString(*text, Qt::ISODate);
            if (checkIsDue(last, QDateTime::currentDateTimeUtc()))
                checkInBackground();
        }
    });
    // askToInstall() calls this without a null check, so it gets a default that switches builds
    // directly.
    if (m_quitForInstall == nullptr)
        m_quitForInstall = [this] { finishAtQuit(); };
}

UpdateEngine::~UpdateEngine()
{
    if (m_reply)
        m_reply->abort();
}

bool UpdateEngine::isConfigured(const QUrl &feedURL, const QList<QByteArray> &publicKeys)
{
    if (!feedURL.isValid() || feedURL.scheme() != "https" || feedURL.host().isEmpty())
        return false;
    // One key of 32 bytes is enough; keys of another length beside it don't make the configuration
    // invalid.
    return std::any_of(publicKeys.begin(), publicKeys.end(), [](const QByteArray &key) { return key.size() == 32; });
}

QString UpdateEngine::userAgent(const QString &version, qint64 build)
{
    return QString("Imlet/%1 (%2; %3)").arg(version).arg(build).arg(QSysInfo::prettyProductName());
}

bool UpdateEngine::checkIsDue(const std::optional<QDateTime> &lastCheck, const QDateTime &now)
{
    if (!lastCheck || !lastCheck->isValid())
        return true;
    // A last check in the future means the clock was set back; without the first test, checks
    // would pause until that time came round again. Otherwise a check is due from 86400 seconds
    // on, so 86399 is still too early. A missing or unreadable time counts as due.
    return *lastCheck > now || lastCheck->secsTo(now) >= 24 * 60 * 60;
}

bool UpdateEngine::start(QString *error)
{
    if (!isConfigured(m_settings.feedURL, m_settings.publicKeys)) {
        if (error)
            *error = "the feed address or key is missing";
        return false;
    }
    m_started = true;
    emit canCheckChanged();
    // Asked only while no choice is stored. An unanswered request leaves the key unset, so the
    // next start asks again, and until then automaticallyChecks() is false.
    if (!m_defaults.contains(automaticallyChecksKey)) {
        m_driver.showUpdatePermissionRequest(once<bool, bool>([this](bool automaticChecks, bool) {
            // No system profile is ever sent, whatever the answer says.
            m_defaults.setValue(automaticallyChecksKey, automaticChecks);
            emit automaticSettingsChanged();
        }));
    }
    m_schedule.start();
    return true;
}

bool UpdateEngine::automaticallyChecks() const
{
    return m_defaults.boolValue(automaticallyChecksKey).value_or(false);
}

void UpdateEngine::setAutomaticallyChecks(bool on)
{
    m_defaults.setValue(automaticallyChecksKey, on);
    emit automaticSettingsChanged();
}

bool UpdateEngine::automaticallyDownloads() const
{
    return m_defaults.boolValue(automaticallyDownloadsKey).value_or(false);
}

void UpdateEngine::setAutomaticallyDownloads(bool on)
{
    m_defaults.setValue(automaticallyDownloadsKey, on);
    emit automaticSettingsChanged();
}

// Build 42 lives in the folder "42" under the install root. switchCurrent() uses the same number
// as the link's target, so the two must keep naming builds alike.
QString UpdateEngine::buildFolder(qint64 build) const
{
    return QDir(m_settings.installRoot).filePath(QString::number(build));
}

QString UpdateEngine::currentLink() const
{
    return QDir(m_settings.installRoot).filePath("current");
}

void UpdateEngine::checkForUpdates()
{
    runCheck(true);
}

void UpdateEngine::checkInBackground()
{
    runCheck(false);
}

void UpdateEngine::setBusy(bool busy)
{
    // The signal goes out only on a real change, and after m_busy holds the new value.
    if (std::exchange(m_busy, busy) != busy)
        emit canCheckChanged();
}

// A check the user asked for is visible from the start. One from the timer stays quiet, failures
// included, until offer() sets m_shown.
void UpdateEngine::runCheck(bool userInitiated)
{
    if (m_busy) {
        if (userInitiated)
            m_driver.showUpdateInFocus();
        return;
    }
    setBusy(true);
    m_userInitiated = userInitiated;
    m_shown = userInitiated;
    m_checking = userInitiated;
    m_silent = false;
    // A new number makes callbacks left over from an earlier flow stale, even if they arrive while
    // this one runs.
    const quint64 flow = ++m_flow;
    if (userInitiated) {
        m_driver.showUserInitiatedUpdateCheck(once<>([this, flow] {
            if (flow != m_flow)
                return;
            if (m_reply)
                m_reply->abort();
            endFlow();
        }));
    }
    QNetworkReply *feedReply = get(m_settings.feedURL);
    // get() has already failed the flow when it returns null, so there is nothing left to report
    // or reset here.
    if (!feedReply)
        return;
    connect(feedReply, &QNetworkReply::finished, this, [this, flow, feedReply] {
        feedReply->deleteLater();
        if (flow != m_flow)
            return;
        if (feedReply->error() != QNetworkReply::NoError) {
            fail(QString("The update feed couldn't be loaded: %1").arg(feedReply->errorString()));
            return;
        }
        // One byte more than the limit is requested, so a feed of exactly 1048576 bytes passes and
        // a longer one shows without being read whole.
        const QByteArray feed = feedReply->read(maximumFeedSize + 1);
        if (feed.size() > maximumFeedSize) {
            fail("The update feed is too large.");
            return;
        }
        QUrl signatureURL = m_settings.feedURL;
        // Only the path gets the suffix, so a query in the feed address stays behind it:
        // "/feed?x=1" becomes "/feed.sig?x=1".
        signatureURL.setPath(signatureURL.path() + ".sig");
        QNetworkReply *signatureReply = get(signatureURL);
        if (!signatureReply)
            return;
        connect(signatureReply, &QNetworkReply::finished, this, [this, flow, feed, signatureReply] {
            signatureReply->deleteLater();
            if (flow != m_flow)
                return;
            if (signatureReply->error() != QNetworkReply::NoError) {
                fail("The update feed's signature couldn't be loaded, so nothing in the feed was used.");
                return;
            }
            // The signature is checked over the exact bytes received and before parsing, so no
            // value from an unsigned feed reaches the rest of the engine.
            if (!UpdateFeed::signatureChecksOut(feed, signatureReply->read(4096), m_settings.publicKeys)) {
                fail("The update feed's signature doesn't check out, so nothing in the feed was used.");
                return;
            }
            feedArrived(flow, feed);
        });
    });
}

// Starts a request and remembers it in m_reply, which cancelling and downloadFinished() use. For
// an address that isn't https it fails the current flow and returns null, so callers must simply
// return.
QNetworkReply *UpdateEngine::get(const QUrl &url)
{
    if (url.scheme() != "https") {
        fail("Updates are only loaded over a secure connection (https).");
        return nullptr;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent(m_settings.version, m_settings.build));
    // With this policy a redirect from https to plain http is refused, so the scheme test above
    // holds for the whole chain.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // A given list replaces the system's certificate authorities for this request; it does not add
    // to them.
    if (!m_trusted.isEmpty())
        ssl.setCaCertificates(m_trusted);
    request.setSslConfiguration(ssl);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    return reply;
}

// Ends the flow by moving the number on. Dropping an uncommitted QSaveFile discards its temporary
// file, while m_staged is left as it is. setBusy() comes last because its signal may lead straight
// to a new check, which must find the old state cleared.
void UpdateEngine::endFlow()
{
    ++m_flow;
    m_checking = false;
    m_archive.reset();
    setBusy(false);
}

void UpdateEngine::fail(const QString &description)
{
    // Both flags are read before endFlow(), which clears m_checking and whose signal may start a
    // check that sets m_shown anew.
    const bool checking = std::exchange(m_checking, false);
    const bool show = m_shown;
    if (m_archive)
        m_archive->cancelWriting();
    endFlow();
    // A check of its own that fails says nothing; the next one tries again.
    if (!show)
        return;
    if (checking)
        m_driver.dismissUserInitiatedUpdateCheck();
    m_driver.showUpdaterError(description, once<>([] {}));
}

void UpdateEngine::feedArrived(quint64 flow, const QByteArray &feed)
{
    std::optional<QList<UpdateItem>> items = UpdateFeed::parse(feed);
    if (!items) {
        fail("The update feed can't be read.");
        return;
    }
    // The time is stored only for a feed that was verified and parsed. A failed background check
    // therefore stays due and is tried again at a later tick.
    m_defaults.setValue(lastCheckKey, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    emit feedLoaded(*items);
    // A slot of feedLoaded may have ended this flow.
    if (flow != m_flow)
        return;
    std::optional<qint64> skipped;
    // A skipped build is held back only from background checks; when the user asks, it is offered
    // again.
    if (!m_userInitiated)
        skipped = m_defaults.integerValue(skippedBuildKey);
    std::optional<UpdateItem> item = UpdateFeed::choose(*items, m_settings.build, m_settings.arch, skipped);
    if (std::exchange(m_checking, false))
        m_driver.dismissUserInitiatedUpdateCheck();
    if (!item) {
        const bool show = m_userInitiated;
        endFlow();
        if (show)
            m_driver.showUpdateNotFound(once<>([] {}));
        return;
    }
    // An installation that can't replace itself still announces the update, but is kept from both
    // the silent download and the install path in offer().
    if (!m_settings.canInstall)
        item->informationOnly = true;
    if (!m_userInitiated && automaticallyDownloads() && !item->informationOnly) {
        m_silent = true;
        // This build is already unpacked and waits for finishAtQuit(), so it isn't loaded a second
        // time.
        if (m_staged == item->build)
            endFlow();
        else
            download(*item);
        return;
    }
    offer(*item);
}

void UpdateEngine::offer(const UpdateItem &item)
{
    const quint64 flow = m_flow;
    // From here on the user knows of the update, so later failures are shown even if a background
    // check found it.
    m_shown = true;
    UpdateUserDriver::State state{m_userInitiated, m_staged == item.build ? UpdateUserDriver::Stage::downloaded
                                                                          : UpdateUserDriver::Stage::notDownloaded};
    m_driver.showUpdateFound(item, state, once<UpdateUserDriver::Choice>([this, flow, item](UpdateUserDriver::Choice choice) {
        if (flow != m_flow)
            return;
        switch (choice) {
        case UpdateUserDriver::Choice::install:
            // For an update that is only information, choosing install just closes the flow. A
            // build that is already staged skips the download.
            if (item.informationOnly)
                endFlow();
            else if (m_staged == item.build)
                askToInstall();
            else
                download(item);
            return;
        case UpdateUserDriver::Choice::skip:
            m_defaults.setValue(skippedBuildKey, item.build);
            endFlow();
            return;
        case UpdateUserDriver::Choice::dismiss:
            endFlow();
            return;
        }
    }));
}

// Streams the archive into a QSaveFile while hashing it. The final name, such as "imlet-42.tar"
// for build 42, appears only when downloadFinished() has compared length and hash and commits.
void UpdateEngine::download(const UpdateItem &item)
{
    if (item.downloadURL.scheme() != "https") {
        fail("The update's download address isn't secure (https).");
        return;
    }
    const quint64 flow = m_flow;
    QDir().mkpath(m_settings.downloadFolder);
    // Only the owner may enter the folder, so other accounts can't exchange the archive between
    // the hash check and the unpacking.
    QFile::setPermissions(m_settings.downloadFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = QDir(m_settings.downloadFolder).filePath(QString("imlet-%1.tar").arg(item.build));
    m_archive = std::make_unique<QSaveFile>(path);
    if (!m_archive->open(QIODevice::WriteOnly)) {
        fail(QString("The update can't be saved: %1").arg(m_archive->errorString()));
        return;
    }
    m_hash.reset();
    m_received = 0;
    if (!m_silent) {
        m_driver.showDownloadInitiated(once<>([this, flow] {
            if (flow != m_flow)
                return;
            if (m_reply)
                m_reply->abort();
            if (m_archive)
                m_archive->cancelWriting();
            endFlow();
        }));
    }
    QNetworkReply *reply = get(item.downloadURL);
    if (!reply)
        return;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, flow, item] {
        // The length shown comes from the signed feed, not from the server's header.
        if (flow == m_flow && !m_silent)
            m_driver.showDownloadDidReceiveExpectedContentLength(item.downloadLength);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, flow, item, reply] {
        if (flow != m_flow || !m_archive)
            return;
        const QByteArray block = reply->readAll();
        m_received += quint64(block.size());
        // The block that crosses the limit is neither hashed nor written. m_received keeps the
        // excess, which is how downloadFinished() recognises this case.
        if (m_received > item.downloadLength) {
            reply->abort();
            return;
        }
        m_hash.addData(block);
        m_archive->write(block);
        if (!m_silent)
            m_driver.showDownloadDidReceiveData(quint64(block.size()));
    });
    connect(reply, &QNetworkReply::finished, this, [this, flow, item, reply] {
        reply->deleteLater();
        if (flow == m_flow)
            downloadFinished(flow, item);
    });
}

void UpdateEngine::downloadFinished(quint64, const UpdateItem &item)
{
    if (!m_archive)
        return;
    // With 1000 bytes expected, 1001 is a mismatch even though the abort also left a network
    // error, hence this test comes first. 600 bytes without an error is a mismatch as well; 600
    // with one is a broken download and is reported below.
    if (m_received > item.downloadLength || (m_reply && m_reply->error() == QNetworkReply::NoError
                                             && (m_received != item.downloadLength
                                                 || m_hash.result() != item.downloadSha256))) {
        fail("The downloaded update doesn't match the signed feed (length or SHA-256), so it was deleted.");
        return;
    }
    if (m_reply && m_reply->error() != QNetworkReply::NoError) {
        fail(QString("The update couldn't be downloaded: %1").arg(m_reply->errorString()));
        return;
    }
    const QString path = m_archive->fileName();
    // QSaveFile remembers a failed write and refuses to commit, so the unchecked writes during the
    // download are caught here.
    if (!m_archive->commit()) {
        fail(QString("The update can't be saved: %1").arg(m_archive->errorString()));
        return;
    }
    m_archive.reset();
    extract(item, path);
}

// Unpacks on a worker thread into a hidden folder, ".42.partial" for build 42, and renames it to
// its final name only when complete. A folder named after a build is thus never half filled by
// this step. The archive is deleted whatever the outcome.
void UpdateEngine::extract(const UpdateItem &item, const QString &archive)
{
    const quint64 flow = m_flow;
    if (!m_silent)
        m_driver.showDownloadDidStartExtractingUpdate();
    QDir().mkpath(m_settings.installRoot);
    const QString partial = QDir(m_settings.installRoot).filePath(QString(".%1.partial").arg(item.build));
    // UpdateArchive::extract refuses an existing destination, so remains of an interrupted attempt
    // have to go first.
    QDir(partial).removeRecursively();
    QPointer<UpdateEngine> self(this);
    const bool silent = m_silent;
    auto progress = [self, flow, silent](double fraction) {
        // Progress is reported on the worker thread. The call is posted to the application object,
        // which doesn't depend on the engine still being there, and self and m_flow are read only
        // on that thread.
        QMetaObject::invokeMethod(qApp, [self, flow, silent, fraction] {
            if (self && self->m_flow == flow && !silent)
                self->m_driver.showExtractionReceivedProgress(fraction);
        }, Qt::QueuedConnection);
    };
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, flow, item, archive, partial] {
        watcher->deleteLater();
        const QString error = watcher->result();
        QFile::remove(archive);
        // The unpacking isn't interrupted when its flow ends, so a finished result nobody waits
        // for is cleared away here.
        if (flow != m_flow) {
            QDir(partial).removeRecursively();
            return;
        }
        if (!error.isEmpty()) {
            fail(error);
            return;
        }
        const QString folder = buildFolder(item.build);
        // An older folder of the same build is replaced, but not the one "current" resolves to,
        // which may be the running build. In that case the rename below fails on the existing
        // folder and the flow ends with an error.
        if (QFileInfo(currentLink()).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
            QDir(folder).removeRecursively();
        if (!QDir().rename(partial, folder)) {
            QDir(partial).removeRecursively();
            fail(QString("The update can't be put in place at %1.").arg(folder));
            return;
        }
        m_staged = item.build;
        if (m_silent)
            endFlow();
        else
            askToInstall();
    });
    watcher->setFuture(QtConcurrent::run([archive, partial, progress] {
        return UpdateArchive::extract(archive, partial, progress);
    }));
}

void UpdateEngine::askToInstall()
{
    const quint64 flow = m_flow;
    m_driver.showReadyToInstallAndRelaunch(once<UpdateUserDriver::Choice>([this, flow](UpdateUserDriver::Choice choice) {
        if (flow != m_flow)
            return;
        // Declining keeps m_staged: the next offer of this build starts as downloaded, and with
        // automatic downloads on it is still switched to at quit.
        if (choice != UpdateUserDriver::Choice::install) {
            endFlow();
            return;
        }
        // Set before m_quitForInstall() runs, because finishAtQuit() reads it to decide on
        // switching and starting the new build.
        m_relaunch = true;
        m_driver.showInstallingUpdate();
        endFlow();
        m_quitForInstall();
    }));
}

bool UpdateEngine::switchCurrent(qint64 build)
{
    // A new link beside the old one, renamed over it: a launcher sees the
    // old build or the new one, never none.
    const QString link = currentLink();
    const QString fresh = QDir(m_settings.installRoot).filePath(QString(".current-%1").arg(::getpid()));
    // symlink() fails if the name exists, so a leftover from an earlier process with the same id
    // is removed first.
    QFile::remove(fresh);
    // The target is the bare build number, read relative to the install root, so the link stays
    // valid if that folder is moved as a whole.
    if (::symlink(QString::number(build).toLocal8Bit().constData(), QFile::encodeName(fresh).constData()) != 0)
        return false;
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) != 0) {
        QFile::remove(fresh);
        return false;
    }
    return true;
}

bool UpdateEngine::finishAtQuit()
{
    // A staged build is switched to only after the user chose to install it or with automatic
    // downloads on. Having nothing to do counts as success.
    if (!m_staged || (!m_relaunch && !automaticallyDownloads()))
        return true;
    // On failure m_staged and m_relaunch stay set, so a further call tries again.
    if (!QFileInfo(buildFolder(*m_staged)).isDir() || !switchCurrent(*m_staged)) {
        std::fprintf(stderr, "imlet-app: the update to build %lld couldn't be switched to.\n",
                     static_cast<long long>(*m_staged));
        return false;
    }
    // Cleared after the switch, so a second call neither switches nor starts anything again.
    m_staged.reset();
    if (std::exchange(m_relaunch, false)) {
        // The path leads through "current", so it names the new build only because the switch has
        // already happened.
        const QString program = QDir(currentLink()).filePath(m_settings.program);
        if (m_settings.waitForExit) {
            // The new build would find this one still holding the instance
            // and hand itself over to it; it starts once this process is gone.
            QProcess::startDetached("/bin/sh",
                                    {"-c", "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$2\" --relaunched",
                                     "sh", QString::number(QCoreApplication::applicationPid()), program},
                                    QDir::homePath());
        } else {
            QProcess::startDetached(program, {"--relaunched"}, QDir::homePath());
        }
    }
    return true;
}

void UpdateEngine::reportRelaunched()
{
    m_driver.showUpdateInstalledAndRelaunched(true, once<>([] {}));
}
