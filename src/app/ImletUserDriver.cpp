/*
 * Walks the update window through the engine's requests, from checking to found, downloading,
 * extracting and installing. Each request that awaits an answer arms the driver and stores what
 * closing the window should reply; the buttons and the close path then compete for m_armed, and
 * the first to clear it answers. The model carries the screen and the button actions, and the host
 * puts the window on screen and reports when the user closes it. Results and errors replace the
 * window with an alert.
 */
#include "ImletUserDriver.h"

#include "UpdateEngine.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

// The version is copied into m_currentVersion before it is moved into the model, which relies on
// m_currentVersion being declared ahead of m_model; in the other order the "up to date" text could
// lose its version.
ImletUserDriver::ImletUserDriver(QString currentVersion, QString currentBuild, std::unique_ptr<UpdateWindowHost> host,
                                 QObject *parent)
    : QObject(parent)
    , m_currentVersion(currentVersion)
    , m_model(std::move(currentVersion), std::move(currentBuild))
    , m_host(std::move(host))
{
    m_host->userClosed = [this] {
        // The window is gone already; forget it like a close from here.
        fireOnClose();
        // Comes after the answer because closeWindow() disarms; the other way round, the engine
        // would never hear that the user closed the window.
        closeWindow();
    };
    m_model.autoInstallWritten = [this](bool on) {
        if (updater)
            updater->setAutomaticallyDownloads(on);
    };
    connect(&m_model, &UpdateModel::learnMoreRequested, this, [](const QUrl &address) {
        QDesktopServices::openUrl(address);
    });
}

void ImletUserDriver::show(UpdateModel::Screen screen, std::optional<UpdateItem> item, bool ready)
{
    // Looked up at each screen, since updater is a public pointer that may be set after
    // construction or become null.
    m_model.setHasUpdater(!updater.isNull());
    m_model.show(screen, std::move(item), ready);
    m_host->show(m_model, m_userInitiated);
}

void ImletUserDriver::closeWindow()
{
    // A close from code answers nothing. Callers that owe the engine a reply give it before they
    // come here.
    m_armed = false;
    if (m_host->isOpen())
        m_host->close();
    m_model.resetProgress();
}

void ImletUserDriver::fireOnClose()
{
    if (!std::exchange(m_armed, false))
        return;
    // The answer is moved out before it runs, so a request that arrives during the call can store
    // its own m_onClose without destroying the function being executed.
    auto answer = std::exchange(m_onClose, [] {});
    answer();
}

void ImletUserDriver::showAlert(const QString &title, const QString &text, std::function<void()> then)
{
    closeWindow();
    m_host->alert(title, text, std::move(then));
}

void ImletUserDriver::setCancel(std::function<void()> cancel)
{
    // Closing the window and pressing the secondary button both mean cancel here, and whichever
    // comes first clears m_armed for the other.
    m_armed = true;
    m_onClose = cancel;
    m_model.secondaryAction = [self = QPointer(this), cancel] {
        if (!self)
            return;
        if (std::exchange(self->m_armed, false))
            cancel();
        self->closeWindow();
    };
}

void ImletUserDriver::showUpdatePermissionRequest(std::function<void(bool, bool)> reply)
{
    // Checks are on and no system profile goes out; the settings let the
    // user turn them off.
    reply(true, false);
}

void ImletUserDriver::showUserInitiatedUpdateCheck(std::function<void()> cancel)
{
    m_userInitiated = true;
    setCancel(std::move(cancel));
    show(UpdateModel::Screen::checking);
}

void ImletUserDriver::dismissUserInitiatedUpdateCheck()
{
    // Only disarms and leaves the window open, so the next screen can take its place. On a later
    // screen it does nothing, because m_armed then belongs to another request.
    if (m_model.screen() == UpdateModel::Screen::checking)
        m_armed = false;
}

void ImletUserDriver::showUpdateFound(const UpdateItem &item, State state, std::function<void(Choice)> reply)
{
    m_userInitiated = state.userInitiated;
    m_armed = true;
    // Closing the window counts as "later", not as skipping the version.
    m_onClose = [reply] { reply(Choice::dismiss); };
    m_model.setAutoInstall(updater ? updater->automaticallyDownloads() : false);
    const QPointer<ImletUserDriver> self(this);
    const bool informationOnly = item.informationOnly;
    m_model.primaryAction = [self, reply, informationOnly] {
        if (!self)
            return;
        // An information-only item has nothing to install, so its primary button replies dismiss
        // and closes the window. For an ordinary item the reply is install and the window stays
        // open for the download screens.
        if (std::exchange(self->m_armed, false))
            reply(informationOnly ? Choice::dismiss : Choice::install);
        if (informationOnly)
            self->closeWindow();
    };
    m_model.secondaryAction = [self, reply] {
        if (!self)
            return;
        if (std::exchange(self->m_armed, false))
            reply(Choice::dismiss);
        self->closeWindow();
    };
    m_model.skipAction = [self, reply] {
        if (!self)
            return;
        if (std::exchange(self->m_armed, false))
            reply(Choice::skip);
        self->closeWindow();
    };
    // Any stage past notDownloaded marks the update as ready, so the found screen can tell it from
    // one that still has to be fetched.
    show(UpdateModel::Screen::found, item, state.stage != Stage::notDownloaded);
}

void ImletUserDriver::showUpdateNotFound(std::function<void()> acknowledge)
{
    showAlert("You're up to date", "Imlet " + m_currentVersion + " is the newest version.", std::move(acknowledge));
}

void ImletUserDriver::showUpdaterError(const QString &description, std::function<void()> acknowledge)
{
    showAlert("Couldn't update Imlet", description, std::move(acknowledge));
}

void ImletUserDriver::showDownloadInitiated(std::function<void()> cancel)
{
    setCancel(std::move(cancel));
    m_model.resetProgress();
    std::optional<UpdateItem> item;
    // Read before show() replaces the screen. The item is carried over only from the found screen;
    // a download that starts from elsewhere shows none.
    if (m_model.screen() == UpdateModel::Screen::found)
        item = m_model.item();
    show(UpdateModel::Screen::downloading, item);
}

void ImletUserDriver::showDownloadDidReceiveExpectedContentLength(quint64 length)
{
    m_model.setExpected(length);
}

void ImletUserDriver::showDownloadDidReceiveData(quint64 length)
{
    m_model.addReceived(length);
}

void ImletUserDriver::showDownloadDidStartExtractingUpdate()
{
    // From here on the download's cancel no longer applies, so closing the window during
    // extraction answers nothing.
    m_armed = false;
    // No fraction is known until the first progress report arrives.
    m_model.setExtraction(std::nullopt);
    show(UpdateModel::Screen::extracting);
}

void ImletUserDriver::showExtractionReceivedProgress(double fraction)
{
    m_model.setExtraction(fraction);
}

void ImletUserDriver::showReadyToInstallAndRelaunch(std::function<void(Choice)> reply)
{
    m_armed = true;
    m_onClose = [reply] { reply(Choice::dismiss); };
    const QPointer<ImletUserDriver> self(this);
    // Installing leaves the window open for showInstallingUpdate() to fill; only the secondary
    // button closes it.
    m_model.primaryAction = [self, reply] {
        if (self && std::exchange(self->m_armed, false))
            reply(Choice::install);
    };
    m_model.secondaryAction = [self, reply] {
        if (!self)
            return;
        if (std::exchange(self->m_armed, false))
            reply(Choice::dismiss);
        self->closeWindow();
    };
    show(UpdateModel::Screen::readyToInstall);
}

void ImletUserDriver::showInstallingUpdate()
{
    m_armed = false;
    show(UpdateModel::Screen::installing);
}

void ImletUserDriver::showUpdateInstalledAndRelaunched(bool, std::function<void()> acknowledge)
{
    closeWindow();
    acknowledge();
}

void ImletUserDriver::showUpdateInFocus()
{
    // Later screens of this update come to the front active as well, since show() passes this flag
    // on to the host.
    m_userInitiated = true;
    if (m_host->isOpen())
        m_host->show(m_model, true);
}

void ImletUserDriver::dismissUpdateInstallation()
{
    closeWindow();
}

QmlUpdateWindowHost::QmlUpdateWindowHost() = default;

QmlUpdateWindowHost::~QmlUpdateWindowHost()
{
    // The window is deleted here, while the engine that made it still exists; m_engine goes only
    // after this body, with the other members.
    delete m_window.data();
}

void QmlUpdateWindowHost::show(UpdateModel &model, bool activate)
{
    if (!m_window) {
        // Made for the first window and kept, so that later windows reuse the same engine.
        if (!m_engine)
            m_engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(m_engine.get(), QUrl("qrc:/Imlet/app/UpdateWindow.qml"));
        m_window = component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}});
        if (!m_window) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        auto *window = qobject_cast<QQuickWindow *>(m_window.data());
        QObject::connect(window, &QQuickWindow::visibleChanged, window, [this, window] {
            // Tells a close by the user from one by close(): the latter empties m_window before
            // hiding, so the comparison fails and userClosed is not called.
            if (!window->isVisible() && m_window == window) {
                m_window.clear();
                window->deleteLater();
                if (userClosed)
                    userClosed();
            }
        });
    }
    auto *window = qobject_cast<QQuickWindow *>(m_window.data());
    if (!window)
        return;
    window->show();
    window->raise();
    if (activate)
        window->requestActivate();
}

void QmlUpdateWindowHost::close()
{
    // Emptied before hide(), which sets off visibleChanged at once; otherwise that handler would
    // take this for a close by the user.
    QObject *window = std::exchange(m_window, nullptr);
    if (auto *quick = qobject_cast<QQuickWindow *>(window)) {
        quick->hide();
        quick->deleteLater();
    }
}

bool QmlUpdateWindowHost::isOpen() const
{
    return !m_window.isNull();
}

void QmlUpdateWindowHost::alert(const QString &title, const QString &text, std::function<void()> done)
{
    // No parent: the alert must come up while every window is hidden.
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(QStringLiteral("Imlet"));
    box->setIconPixmap(QIcon::fromTheme(QStringLiteral("imlet")).pixmap(64, 64));
    box->setText(title);
    box->setInformativeText(text);
    box->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Ok);
    // The callback is emptied as it is taken, so a second finished signal finds nothing to run,
    // and an empty one is passed over.
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    QObject::connect(box, &QMessageBox::finished, box, [once] {
        if (auto run = std::exchange(*once, {}))
            run();
    });
    // Returns at once; the caller goes on while the alert is up, and the callback runs from
    // finished.
    box->open();
    box->raise();
    box->activateWindow();
}
