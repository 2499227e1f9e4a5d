#include "PrintedAddresses.h"

#include "RunOutput.h"

namespace {

// Enough for any "Local:" label and address on one line; a longer line keeps
// only its end.
constexpr qsizetype kMaxCarry = 4096;

}

QList<QUrl> PrintedAddresses::take(QStringView text)
{
    if (m_beforeTentative) {
        m_state = std::move(*m_beforeTentative);
        m_beforeTentative.reset();
    }
    // Most output prints no address; then only the carried tail moves on.
    const bool mayHoldAddress = RunOutput::mayHoldAddress(text)
        || (!m_carry.isEmpty() && (RunOutput::mayHoldAddress(m_carry)
            || RunOutput::mayHoldAddress(QStringView(m_carry).last(std::min<qsizetype>(2, m_carry.size())).toString()
                                         + text.first(std::min<qsizetype>(2, text.size())).toString())));
    if (!mayHoldAddress && text.contains(u'\n')) {
        qsizetype carryStart = std::max(text.lastIndexOf(u'\n') + 1, text.size() - kMaxCarry);
        if (carryStart < text.size() && text[carryStart].isLowSurrogate())
            --carryStart;
        m_carry = text.sliced(carryStart).toString();
        m_carryRecheckFrom = 0;
        return {};
    }

    QString joined;
    QStringView scan = text;
    if (!m_carry.isEmpty()) {
        joined = m_carry;
        joined.append(text);
        scan = joined;
    }
    const qsizetype recheckFrom = m_carry.isEmpty() ? 0 : m_carryRecheckFrom;

    const qsizetype n = scan.size();
    qsizetype carryStart = std::max(scan.lastIndexOf(u'\n') + 1, n - kMaxCarry);
    if (carryStart > 0 && carryStart < n && scan[carryStart].isLowSurrogate())
        --carryStart;
    // An address cannot hold white space and the pattern never looks past
    // it, so only addresses after the last white space can still change.
    qsizetype openFrom = n;
    while (openFrom > carryStart && !scan[openFrom - 1].isSpace())
        --openFrom;

    QList<QUrl> recorded;
    for (const RunOutput::FoundAddress &address : RunOutput::findAddresses(scan, recheckFrom)) {
        if (address.start >= openFrom && !m_beforeTentative)
            m_beforeTentative = m_state;
        const int port = RunOutput::portKey(address.url);
        m_state.printed.insert(port, address.url);
        m_state.latest = address.url;
        if (address.onLocalLine && address.url.port() >= 0)
            m_state.localPorts.insert(address.url.port());
        recorded.append(address.url);
    }

    m_carry = scan.sliced(carryStart).toString();
    m_carryRecheckFrom = openFrom - carryStart;
    return recorded;
}
