#pragma once

#include "AskAI.h"
#include "EnvCheck.h"
#include "ProjectRecord.h"
#include "SecretMask.h"
#include "SessionEntry.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What Imlet hands an AI coding tool about an imlet: which tool made it,
// whether its last session can be continued, and the texts of the failure
// and continuation prompts. Pure: the store gathers the run, the report and
// the mask and delivers the text (RegistryStoreFailure.cpp).
namespace FailureContext {

// The tool the imlet was made with: its primary session's, else what its
// source names.
AskAI::Tool aiTool(const ProjectRecord &record);
// How notices and errors name the tool: "Codex", "Claude Code".
QString toolName(AskAI::Tool tool);
// The primary session, when it is the tool's own and can be resumed: it has
// a session id that passes the resume check (ResumableSession).
std::optional<SessionEntry> continuableSession(const ProjectRecord &record, AskAI::Tool tool);
// "Continue in …" or "Open in …", and the tool's name.
QString continueLabel(const ProjectRecord &record, AskAI::Tool tool);

// The text's non-empty lines in order, cut at every kind of line break
// (CR LF counting as one).
QStringList lineRanges(const QString &text);

// `text` as a fenced block of data: a run of backticks longer than any the
// text holds (at least three) above and below it, so nothing inside can end
// the block early.
QString fenced(const QString &text);
// The sentence that tells the tool what the fenced blocks are.
extern const QString fencedDataNote;

struct Failure {
    QString output;
    std::optional<int> exitStatus;
    std::optional<QUrl> address;
    std::optional<EnvCheck::Report> envReport;
    bool includeSessions = false;
};
// The whole text handed to the tool about a failed run. The output's lines
// go through `mask` and are fenced as data.
QString failurePrompt(const ProjectRecord &record, const Failure &failure, const SecretMask &mask);

// The prompt for continuing work on the imlet in a new chat.
QString continuationPrompt(const ProjectRecord &record);

// A prompt as it is passed as one argument to a tool: one that begins with
// "-" (an imlet's name can) gets a space in front, so the tool never reads it
// as an option.
QString promptArgument(const QString &prompt);

}
