#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <optional>

// What a quit does while imlets run: ask, keep them running with Imlet in the
// background, or stop them and quit. The choice is the setting
// "quitWithRunning"; installations from before it kept only the yes-or-no
// "skipQuitConfirmation", which is still read when the choice is missing.
enum class QuitBehavior {
    ask,
    background,
    stop,
};

namespace QuitBehaviors {

inline constexpr QLatin1StringView defaultsKey{"quitWithRunning"};
inline constexpr QLatin1StringView legacyKey{"skipQuitConfirmation"};

const QList<QuitBehavior> &allCases();
QString rawValue(QuitBehavior behavior);
// Nothing for any text but the three raw values, as written.
std::optional<QuitBehavior> fromRawValue(const QString &text);
// As the settings window lists it.
QString title(QuitBehavior behavior);
// Read anew from the settings at each call.
QuitBehavior current();

} // namespace QuitBehaviors
