#include "FeedbackHandOverModel.h"

#include "FailureContext.h"
#include "UuidText.h"

FeedbackHandOverModel::FeedbackHandOverModel(QObject *parent)
    : QObject(parent)
{
}

void FeedbackHandOverModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_watching))
        disconnect(c);
    m_watching.clear();
    m_store = store;
    if (m_store) {
        // A note that arrives, goes or is sent while the dialog is up
        // changes what "Send" would hand over, so the owner sees it first.
        m_watching = {
            connect(m_store, &RegistryStore::feedbackNotesChanged, this, &FeedbackHandOverModel::rebuild),
            connect(m_store, &RegistryStore::projectsChanged, this, &FeedbackHandOverModel::rebuild),
        };
    }
    emit storeChanged();
    rebuild();
}

void FeedbackHandOverModel::setImletID(const QString &id)
{
    if (m_imletID == id)
        return;
    m_imletID = id;
    emit imletIDChanged();
    rebuild();
}

void FeedbackHandOverModel::setResume(bool resume)
{
    if (m_resume == resume)
        return;
    m_resume = resume;
    emit resumeChanged();
    rebuild();
}

std::optional<ProjectRecord> FeedbackHandOverModel::project() const
{
    const std::optional<QUuid> id = parseUuid(m_imletID);
    return m_store && id ? m_store->record(*id) : std::nullopt;
}

QString FeedbackHandOverModel::toolName() const
{
    const std::optional<ProjectRecord> record = project();
    return record ? FailureContext::toolName(m_store->aiTool(*record)) : QString();
}

QString FeedbackHandOverModel::title() const
{
    const QString tool = toolName();
    return tool.isEmpty() ? QStringLiteral("Send Notes") : QStringLiteral("Send Notes to ") + tool;
}

QString FeedbackHandOverModel::explanation() const
{
    const std::optional<ProjectRecord> record = project();
    if (!record || m_prompt.isEmpty())
        return QStringLiteral("There are no new notes to send.");
    // True whichever way it goes: to a session, or onto the clipboard.
    return QStringLiteral("This is the message for ") + toolName()
        + QStringLiteral(". The notes in it come from people you shared ") + record->name
        + QStringLiteral(" with, so read it before you send it.");
}

bool FeedbackHandOverModel::send()
{
    if (!canSend())
        return false;
    const std::optional<ProjectRecord> record = project();
    if (!record)
        return false;
    // Marked first: the hand-off can change the notes, and with them this
    // model, before it returns.
    m_sent = true;
    emit changed();
    m_store->sendFeedbackToAI(*record, m_resume);
    return true;
}

void FeedbackHandOverModel::reset()
{
    if (!m_sent)
        return;
    m_sent = false;
    rebuild();
}

void FeedbackHandOverModel::rebuild()
{
    // What was sent stays on show while the dialog goes.
    if (m_sent)
        return;
    const std::optional<ProjectRecord> record = project();
    m_prompt = record ? m_store->feedbackHandOverPrompt(*record, m_resume) : QString();
    emit changed();
}
