/*
 * Declares the providers and the conversions to their raw and display texts.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

// The tool of a legacy single-session reference.
enum class SessionProvider { codex, claude };

// A new case must be added here too, or its raw text will not be recognised when read.
inline constexpr std::array allSessionProviders{SessionProvider::codex, SessionProvider::claude};

QString rawValue(SessionProvider provider);
std::optional<SessionProvider> sessionProviderFromRaw(const QString &raw);
QString displayName(SessionProvider provider);
QString symbolName(SessionProvider provider);
