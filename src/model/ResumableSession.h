#pragma once

#include <QString>

#include <optional>

struct SessionEntry;

// The session id a resume command may carry. Ids come from the registry,
// which other programs write, and end up in lines of shell and in the
// tool's own arguments: a Claude Code id must be a canonical UUID, a Codex
// id letters, digits and hyphens (at most 64, not beginning with a hyphen,
// which the tool would read as an option). Nothing else is ever resumed.
bool isResumableSessionID(const QString &provider, const QString &id);

// The session's id when it is a Claude Code or Codex session whose id passes
// the check above; nothing otherwise.
std::optional<QString> resumableSessionID(const SessionEntry &session);
