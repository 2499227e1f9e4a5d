/*
 * Passes the typed or pasted text to the sharing center and turns the answer into sheet state.
 * submit() raises the checking flag, which blocks a second submit and turns canContinue() off; the
 * answer lowers it and ends either in done() or in a problem message. The setters return early on
 * an equal value, so setting the same text again signals nothing.
 */
#include "AddTeammateSheetState.h"

#include "Clipboard.h"
#include "Defaults.h"
#include "InviteProblem.h"
#include "WebInviteShelf.h"

AddTeammateSheetState::AddTeammateSheetState(QObject *parent)
    : QObject(parent)
{
    // A field with only blanks turns "Continue" off, whatever else changes.
    connect(this, &AddTeammateSheetState::textChanged, this, &AddTeammateSheetState::checkingChanged);
}

void AddTeammateSheetState::setCenter(SharingCenter *center)
{
    if (center == m_center)
        return;
    m_center = center;
    emit centerChanged();
}

void AddTeammateSheetState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

bool AddTeammateSheetState::canContinue() const
{
    return !m_checking && !m_text.trimmed().isEmpty();
}

QString AddTeammateSheetState::placeholder() const
{
    return QStringLiteral("https://") + WebInviteShelf::linkHost(Defaults::shared()) + QStringLiteral("/i/\u2026");
}

void AddTeammateSheetState::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void AddTeammateSheetState::submit()
{
    if (m_checking || !m_center)
        return;
    setChecking(true);
    // The answer may arrive after the sheet is destroyed; the guarded pointer is null by then and
    // the callback leaves without touching a member.
    const QPointer<AddTeammateSheetState> self(this);
    // The problem of an earlier try stays until this one has its answer.
    m_center->openInvite(m_text, [self](std::optional<InviteProblem> problem) {
        if (!self)
            return;
        // Lowered before done() goes out, so its handlers already find checking() false.
        self->setChecking(false);
        if (!problem) {
            emit self->done();
            return;
        }
        const QString message = InviteProblems::description(*problem, WebInviteShelf::linkHost(Defaults::shared()));
        if (message != self->m_problem) {
            self->m_problem = message;
            emit self->problemChanged();
        }
    });
}

void AddTeammateSheetState::paste()
{
    setText(Clipboard::shared().text());
}
