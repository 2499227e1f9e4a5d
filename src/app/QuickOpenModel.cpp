/*
 * Holds the state behind a quick-open panel and turns its keys and clicks into actions on the
 * store. A new query, a store signal or a change of visibility leads to refresh, which parses the
 * line, runs the search and announces the rows; the getters work out texts and badges when read.
 * Keys come in through eventFilter and handleKey, and both Return and a click end in choose.
 * Showing and hiding go through setShown, which keeps the count shared by all panels in step.
 */
#include "QuickOpenModel.h"

#include "AppKeyFilter.h"
#include "CommandBus.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace {

int s_shownPanels = 0;

QString subtitleOf(const ProjectRecord &record)
{
    if (record.projectPath.isEmpty())
        return record.launch.target;
    QString path = record.projectPath;
    const QString home = QDir::homePath();
    // Replacing an empty string would put "~" around every character, so an unknown home leaves
    // the path as it is.
    if (!home.isEmpty())
        path.replace(home, QStringLiteral("~"));
    return path;
}

// The window a key is for: the window itself as it receives the key, or
// the item the key is being offered to first as a possible shortcut.
QWindow *windowOf(QObject *watched)
{
    if (auto *window = qobject_cast<QWindow *>(watched))
        return window;
    if (auto *item = qobject_cast<QQuickItem *>(watched))
        return item->window();
    return nullptr;
}

// Has to list the same keys as handleKey: eventFilter drops a key not named here before handleKey
// could see it.
bool isPanelKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Up
        || key == Qt::Key_Down;
}

} // namespace

QuickOpenModel::QuickOpenModel(QObject *parent)
    : QObject(parent)
{
}

QuickOpenModel::~QuickOpenModel()
{
    // A panel destroyed while shown gives its count back here, or anyShown would stay true for
    // good.
    if (m_shown)
        --s_shownPanels;
}

bool QuickOpenModel::anyShown()
{
    return s_shownPanels > 0;
}

void QuickOpenModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_store = store;
    if (store) {
        // Rows follow the imlets, their runs and the ports those listen on.
        m_storeConnections << connect(store, &RegistryStore::projectsChanged, this, &QuickOpenModel::refresh)
                           << connect(store, &RegistryStore::activeLaunchIDsChanged, this, &QuickOpenModel::refresh)
                           << connect(store, &RegistryStore::runsChanged, this, &QuickOpenModel::refresh)
                           << connect(store, &RegistryStore::runChanged, this, &QuickOpenModel::refresh);
    }
    emit storeChanged();
    refresh();
}

void QuickOpenModel::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    m_window = window;
    emit windowChanged();
}

void QuickOpenModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit queryChanged();
    // The rows change first, so the highlight set to 0 already means the first row of the new
    // list.
    refresh();
    setHighlighted(0);
}

// Stores the index without clamping it: with 3 rows, 7 is kept as 7. So returnLabel and choose
// each test the range before they use it.
void QuickOpenModel::setHighlighted(int index)
{
    if (m_highlighted == index)
        return;
    m_highlighted = index;
    emit highlightedChanged();
    emit returnLabelChanged();
}

void QuickOpenModel::refresh()
{
    // A hidden panel reads nothing; it is filled afresh when shown.
    if (!m_store || !m_shown) {
        if (!m_results.isEmpty()) {
            m_results.clear();
            emit resultsChanged();
            emit returnLabelChanged();
        }
        return;
    }
    m_parsed = QuickOpenSearch::parse(m_query);
    m_results = QuickOpenSearch::results(m_query, *m_store, limit);
    emit resultsChanged();
    emit returnLabelChanged();
}

QVariantList QuickOpenModel::rows() const
{
    QVariantList list;
    for (const ProjectRecord &record : m_results) {
        const bool running = m_store && m_store->isRunning(record.id);
        QString badge;
        if (running) {
            const ManagedRun *run = m_store->run(record.id);
            // QUrl gives -1 when the address names no port, and a run may have no address yet;
            // both show "Live", while port 5173 shows ":5173".
            const int port = run && run->detectedURL() ? run->detectedURL()->port() : -1;
            badge = port > 0 ? QStringLiteral(":%1").arg(port) : QStringLiteral("Live");
        }
        list.append(QVariantMap{{"id", uuidText(record.id)},
                                {"name", record.name},
                                {"subtitle", subtitleOf(record)},
                                {"running", running},
                                {"badge", badge},
                                {"iconPath", record.iconPath.value_or(QString())},
                                {"initial", record.initial()},
                                {"hue", record.hue()}});
    }
    return list;
}

bool QuickOpenModel::showsHeading() const
{
    return m_query.isEmpty() && !m_results.isEmpty();
}

QString QuickOpenModel::stopAllText() const
{
    const qsizetype running = m_store ? m_store->activeLaunchIDs().size() : 0;
    if (running == 0)
        return QStringLiteral("Nothing is running");
    return QStringLiteral("Stop all %1 running imlets").arg(running);
}

bool QuickOpenModel::stopAllActive() const
{
    return m_store && !m_store->activeLaunchIDs().isEmpty();
}

QString QuickOpenModel::emptyText() const
{
    // The order of the tests decides: with no imlets at all, "stop" shows "No imlets yet"; with
    // imlets but none running, it shows "Nothing to stop".
    if (m_parsed.stopAll || !m_results.isEmpty())
        return QString();
    if (!m_store || m_store->projects().isEmpty())
        return QStringLiteral("No imlets yet");
    if (m_parsed.verb)
        return QStringLiteral("Nothing to ") + QuickOpenSearch::emptyWord(*m_parsed.verb);
    return QStringLiteral("No matches");
}

QString QuickOpenModel::returnLabel() const
{
    // Stop-all must be tested first, because parse sets the stop verb along with it and the label
    // would otherwise read "Stop".
    if (m_parsed.stopAll)
        return QStringLiteral("Stop All");
    if (m_parsed.verb)
        return QuickOpenSearch::title(*m_parsed.verb);
    if (m_highlighted >= 0 && m_highlighted < m_results.size() && m_store) {
        const ProjectRecord &record = m_results.at(m_highlighted);
        if (!m_store->isRunning(record.id))
            return record.primaryActionTitle();
    }
    return QStringLiteral("Open");
}

void QuickOpenModel::show()
{
    if (m_query.isEmpty()) {
        setHighlighted(0);
    } else {
        m_query.clear();
        emit queryChanged();
        setHighlighted(0);
    }
    setShown(true);
    // For a panel that was already shown setShown returns at once, so the rows for the emptied
    // line are fetched here.
    refresh();
}

void QuickOpenModel::close()
{
    setShown(false);
}

void QuickOpenModel::toggle()
{
    if (m_shown)
        close();
    else
        show();
}

void QuickOpenModel::setShown(bool shown)
{
    // Without this, showing twice would count one panel as two, and a single close would leave
    // anyShown true.
    if (m_shown == shown)
        return;
    m_shown = shown;
    s_shownPanels += shown ? 1 : -1;
    if (shown) {
        AppKeyFilter::addKeyPanel(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &QuickOpenModel::focusWindowChanged,
                Qt::UniqueConnection);
    } else {
        AppKeyFilter::removeKeyPanel(this);
        disconnect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &QuickOpenModel::focusWindowChanged);
    }
    emit shownChanged();
    // Runs after m_shown has changed, which is what makes it fill the rows on showing and empty
    // them on hiding.
    refresh();
}

void QuickOpenModel::focusWindowChanged(QWindow *focus)
{
    // The focus window is null when another application takes over, so that closes the panel as
    // well.
    if (!m_window || focus != m_window)
        close();
}

void QuickOpenModel::moveHighlight(int step)
{
    // Three rows give 2 as the last index; an empty list gives 0, so Down leaves a highlight of 0
    // in place.
    const int last = m_results.isEmpty() ? 0 : int(m_results.size()) - 1;
    if (step > 0)
        setHighlighted(std::min(m_highlighted + 1, last));
    else if (step < 0)
        setHighlighted(std::max(m_highlighted - 1, 0));
}

void QuickOpenModel::chooseRow(int index)
{
    setHighlighted(index);
    choose(false);
}

void QuickOpenModel::choose(bool commandHeld)
{
    if (!m_store)
        return;
    QPointer<RegistryStore> store(m_store);
    const QuickOpenSearch::Query query = QuickOpenSearch::parse(m_query);
    if (query.stopAll) {
        close();
        const QList<ProjectRecord> projects = store->projects();
        for (const ProjectRecord &record : projects) {
            if (store && store->isRunning(record.id))
                store->stop(record.id);
        }
        return;
    }
    // Searched again with the line and limit that refresh uses, so the choice follows the store's
    // present state. The list is local because close() empties m_results by way of refresh.
    const QList<ProjectRecord> results = QuickOpenSearch::results(m_query, *store, limit);
    if (m_highlighted < 0 || m_highlighted >= results.size())
        return;
    const ProjectRecord record = results.at(m_highlighted);
    close();
    // close() emitted signals, and a handler may have destroyed the store meanwhile; the guarded
    // pointer is null then.
    if (!store)
        return;
    // Ctrl wins over a verb: with "stop web" it shows the page and stops nothing. Stop-all has
    // returned above, so Ctrl makes no difference there.
    if (commandHeld) {
        showPage(record);
        return;
    }
    if (!query.verb) {
        store->primaryAction(record);
        return;
    }
    switch (*query.verb) {
    case QuickOpenSearch::Verb::stop:
        store->stop(record.id);
        break;
    case QuickOpenSearch::Verb::restart:
        store->restart(record);
        break;
    case QuickOpenSearch::Verb::start:
        store->open(record, true);
        break;
    case QuickOpenSearch::Verb::logs: {
        showPage(record);
        const QUuid id = record.id;
        // The id is captured by value because the record is gone when the timer fires. With this
        // model as context, the call is dropped if the model is destroyed within the 200 ms.
        QTimer::singleShot(outputDelay, this, [id] { CommandBus::shared().postShowOutput(id); });
        break;
    }
    }
}

void QuickOpenModel::showPage(const ProjectRecord &record)
{
    CommandBus::shared().postShowProject(record.id);
}

bool QuickOpenModel::handleKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only Ctrl changes what Return does; Shift or Alt with it act as
        // Return alone.
        choose(event.modifiers().testFlag(Qt::ControlModifier));
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Down:
        moveHighlight(1);
        return true;
    case Qt::Key_Up:
        moveHighlight(-1);
        return true;
    default:
        return false;
    }
}

bool QuickOpenModel::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_shown || !m_window)
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    QWindow *target = windowOf(watched);
    if (target != m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isPanelKey(key->key()))
        return false;
    // The panel's keys are its own while it is shown: no shortcut of the
    // window takes them first.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting tells Qt to treat the key as ordinary input, so the same key comes back as a
        // KeyPress, and that one is acted on. Acting here too would move the highlight twice.
        event->accept();
        return true;
    }
    // A key reaches the window first and then its items; it is handled once,
    // at the window.
    if (!qobject_cast<QWindow *>(watched))
        return false;
    return handleKey(*key);
}
