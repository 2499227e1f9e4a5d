#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QObject;
class QThreadPool;

// The environment a start script runs with. Its base is the user's login-shell
// environment, captured once per launch, so that a script sees the PATH and
// variables the user's terminal sees; until a capture exists, the
// application's own environment with a widened PATH stands in.

using EnvironmentMap = QMap<QString, QString>;

inline constexpr std::chrono::seconds kLoginCaptureLimit{5};
inline const QString kDefaultSearchPath = QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");

// Runs the user's login shell once ("-l -i -c /usr/bin/env -0") and returns its
// environment after the managed-run edit; none when the shell cannot start,
// exits non-zero, runs past its limit, or prints no PATH. Blocks for up to
// the limit, so only off the main thread.
std::optional<EnvironmentMap> captureLoginEnvironment();
std::optional<EnvironmentMap> captureLoginEnvironment(const QString &shell, std::chrono::milliseconds limit);

// The environment in what `env -0` printed: NUL-separated "name=value"
// entries, the value taken after the first "="; none without a PATH.
// Anything a profile printed before the list ends up in the first name.
std::optional<EnvironmentMap> loginEnvironmentFromOutput(const QByteArray &output);

// The application's own environment (or `processEnvironment`) with the
// user's and the local program folders added to the end of PATH, after the
// managed-run edit. Made afresh for each start that needs it.
EnvironmentMap fallbackLaunchEnvironment();
EnvironmentMap fallbackLaunchEnvironment(const EnvironmentMap &processEnvironment);

// TERM for a terminal that understands colours, IMLET_MANAGED so scripts can
// tell they run under Imlet, and neither the calling shell's bookkeeping nor
// the markers of the AI tool Imlet may have been started from.
EnvironmentMap managedRunEnvironment(EnvironmentMap environment);

// The environment of one start before any quiet-start additions: the capture
// when there is one, else a fresh fallback, with PORT set to `port` when
// given. Without a port a PORT inherited from the base stays.
EnvironmentMap startEnvironment(const std::optional<EnvironmentMap> &launchEnvironment, std::optional<int> port);

using CaptureResultHandler = std::function<void(std::optional<EnvironmentMap>)>;
using Capture = std::function<std::optional<EnvironmentMap>()>;

// Runs `capture` (the login-shell capture unless given) on `pool` (the global
// pool unless given) and calls `done` with its result on the thread of
// `receiver`. When `receiver` is destroyed first, `done` is never called.
void captureLoginEnvironmentInBackground(QObject *receiver, CaptureResultHandler done,
                                         Capture capture = {}, QThreadPool *pool = nullptr);
