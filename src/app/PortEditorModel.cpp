/*
 * Backs an editor for one imlet's port: it judges the typed text, offers a free port and passes
 * the choice to the store. Store, imlet id and text are the inputs; a change to any of them, or a
 * signal from the store, runs refresh, which rebuilds the message line and the list of clashes and
 * emits changed. Call appear once store and id are set, since it needs the record to fill in the
 * text. Saving and letting the app decide go through changePort, and closeRequested asks for the
 * editor to be closed.
 */
#include "PortEditorModel.h"

#include "RunStateLook.h"
#include "SpaceTrim.h"
#include "UserPort.h"
#include "UuidText.h"

#include <QStringList>
#include <QVariantMap>

namespace {

const QString kWarning = QStringLiteral("exclamationmark.triangle.fill");

}

PortEditorModel::PortEditorModel(QObject *parent)
    : QObject(parent)
{
    // Fills in the message line at once, so there is a prompt to show before a store or an imlet
    // is set.
    refresh();
}

void PortEditorModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Drops the old store's connections to this object. Otherwise its signals would go on causing
    // refreshes, and setting it again later would connect it twice.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // Another imlet starting on the typed port, or this one stopping,
        // changes what the line says without a key being pressed.
        connect(m_store, &RegistryStore::projectsChanged, this, &PortEditorModel::refresh);
        connect(m_store, &RegistryStore::runsChanged, this, &PortEditorModel::refresh);
        connect(m_store, &RegistryStore::runChanged, this, &PortEditorModel::refresh);
    }
    emit storeChanged();
    refresh();
}

void PortEditorModel::setImletId(const QString &id)
{
    if (m_imletId == id)
        return;
    m_imletId = id;
    // An id that does not parse becomes the null UUID, which record and isRunning treat as "no
    // imlet".
    m_id = parseUuid(id).value_or(QUuid());
    emit imletIdChanged();
    refresh();
}

void PortEditorModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    refresh();
}

// A record in hand also proves that m_store is set, which is why appear, save and letAppDecide use
// the store without testing it again.
std::optional<ProjectRecord> PortEditorModel::record() const
{
    if (!m_store || m_id.isNull())
        return std::nullopt;
    return m_store->record(m_id);
}

QString PortEditorModel::title() const
{
    const auto r = record();
    return QStringLiteral("Port for ") + (r ? r->name : QString());
}

// Hides the suggestion once it is what the field holds. With 3001 suggested, typing 3000 or "abc"
// shows it and typing 3001 hides it.
bool PortEditorModel::showsUse() const
{
    const auto port = parsedPort();
    return m_suggested > 0 && (!port || *port != m_suggested);
}

QString PortEditorModel::useTitle() const
{
    return QStringLiteral("Use %1").arg(m_suggested);
}

QString PortEditorModel::explanation() const
{
    const auto r = record();
    return QStringLiteral("Imlet starts ") + (r ? r->name : QString()) +
           QStringLiteral(" with PORT set to this number. That works when its start script or framework reads PORT. "
                          "If the port shown afterwards is different, the script sets its own.");
}

bool PortEditorModel::showsLetAppDecide() const
{
    const auto r = record();
    return r && r->preferredPort.has_value();
}

bool PortEditorModel::isRunning() const
{
    return m_store && !m_id.isNull() && m_store->isRunning(m_id);
}

QString PortEditorModel::saveTitle() const
{
    if (!isRunning())
        return QStringLiteral("Save");
    const auto port = parsedPort();
    // While the text is no usable port, an ellipsis stands in for the number.
    return QStringLiteral("Restart on ") + (port ? QString::number(*port) : QStringLiteral("\u2026"));
}

int PortEditorModel::liveState()
{
    return RunStateLook::number(RunState::live);
}

void PortEditorModel::appear()
{
    const auto r = record();
    if (!r)
        return;
    // The search never offers a port it did not find free, nor one above
    // 65535: with nothing free there is no suggestion at all.
    m_suggested = m_store->freePort(*r, 0, true).value_or(0);
    // A port already chosen for the imlet wins over the suggestion, which is still kept so that
    // useSuggestion can apply it.
    if (r->preferredPort)
        m_text = QString::number(*r->preferredPort);
    else if (m_suggested > 0)
        m_text = QString::number(m_suggested);
    else
        m_text.clear();
    // The text was set directly, not through setText, so the signal goes out even for equal text
    // and refresh runs once, after both values are final.
    emit textChanged();
    refresh();
}

void PortEditorModel::useSuggestion()
{
    if (m_suggested > 0)
        setText(QString::number(m_suggested));
}

bool PortEditorModel::save()
{
    const auto port = parsedPort();
    const auto r = record();
    // On false nothing is changed and no close is requested. A port in use is reported by line but
    // does not stop the save here.
    if (!port || !r)
        return false;
    m_store->changePort(*r, *port);
    emit closeRequested();
    return true;
}

void PortEditorModel::letAppDecide()
{
    // nullopt takes the place of a port number. The close request follows even when there is no
    // record to change.
    if (const auto r = record())
        m_store->changePort(*r, std::nullopt);
    emit closeRequested();
}

void PortEditorModel::cancel()
{
    emit closeRequested();
}

std::optional<int> PortEditorModel::parsedPort(const QString &text)
{
    return userPort(trimSpacesAndTabs(text));
}

PortEditorModel::Line PortEditorModel::line() const
{
    // Goes from prompt to range to holder, so the store is asked only about a port that parsed.
    // Without a store the last check is skipped.
    if (trimSpacesAndTabs(m_text).isEmpty())
        return {QStringLiteral("Type a port, or use the suggestion."), QString(), QStringLiteral("secondary")};
    const auto port = parsedPort();
    if (!port)
        return {QStringLiteral("Ports go from 1024 to 65535."), kWarning, QStringLiteral("busy")};
    if (m_store) {
        if (const auto holder = m_store->portHolderDescription(*port, m_id))
            return {QStringLiteral("In use by ") + *holder, kWarning, QStringLiteral("busy")};
    }
    return {QStringLiteral("Free"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("live")};
}

void PortEditorModel::refresh()
{
    m_line = line();
    // Cleared before the store is tested, so removing the store also empties the list. Ports 3000
    // and 3001 of one clash become ":3000 :3001".
    m_running.clear();
    if (m_store) {
        for (const RegistryStore::PortClash &clash : m_store->portClashes(m_id)) {
            QStringList ports;
            for (const int port : clash.ports)
                ports << QStringLiteral(":%1").arg(port);
            m_running << QVariantMap{
                {QStringLiteral("id"), uuidText(clash.record.id)},
                {QStringLiteral("name"), clash.record.name},
                {QStringLiteral("ports"), ports.join(u' ')},
            };
        }
    }
    emit changed();
}
