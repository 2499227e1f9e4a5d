#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// What became of one command of the command-line helper: carried out, or
// refused with the application's own reason, which the helper prints as it
// stands. It is the answer to the command's method call (CLICommand), as two
// values: a boolean and the reason ("bs").
struct CLIOutcome {
    bool carriedOut = false;
    // Why it was refused, in a sentence the window would show; empty when
    // it was carried out.
    QString reason;

    static CLIOutcome done();
    static CLIOutcome refused(const QString &reason);

    QVariantList replyArguments() const;
    // Nothing when the answer is not of that form.
    static std::optional<CLIOutcome> fromReplyArguments(const QVariantList &arguments);

    bool operator==(const CLIOutcome &) const = default;
};
