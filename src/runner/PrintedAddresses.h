#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// The local addresses a run's script has printed, gathered read by read.
// Addresses often straddle two reads ("http://localhost:51" then "73/"), and
// a line's "Local:" can sit in the read before its address; so the tail of
// each read's last line is kept and read again with the next one. What an
// address at the very end of a read might still turn into is recorded at
// once, so a script that prints its address and goes quiet is seen, and is
// taken back and recorded anew when the next read continues it.
class PrintedAddresses
{
public:
    // Gathers the addresses of one piece of cleaned output; returns the
    // addresses recorded for it, in order.
    QList<QUrl> take(QStringView text);

    // The last address printed for each port; 0 for addresses without one.
    const QMap<int, QUrl> &printedURLs() const { return m_state.printed; }
    // Ports of addresses printed on lines that name "local".
    const QSet<int> &localLinePorts() const { return m_state.localPorts; }
    const std::optional<QUrl> &latestPrintedURL() const { return m_state.latest; }

private:
    struct State {
        QMap<int, QUrl> printed;
        QSet<int> localPorts;
        std::optional<QUrl> latest;
    };
    State m_state;
    // The state before the addresses that the next read may still change.
    std::optional<State> m_beforeTentative;
    // The tail of the last line so far, and where in it the addresses that
    // must be read again begin.
    QString m_carry;
    qsizetype m_carryRecheckFrom = 0;
};
