/*
 * Splits the terminal's output into complete text and an unfinished tail, kept first as bytes and
 * then as text. Both tails go in front of the next read, so reads must arrive in order.
 */
#include "OutputDecoder.h"

#include "RunOutput.h"

OutputDecoder::Piece OutputDecoder::decode(QByteArrayView chunk)
{
    QByteArray joined;
    QByteArrayView bytes = chunk;
    if (!m_heldBytes.isEmpty()) {
        joined = m_heldBytes;
        joined.append(chunk);
        bytes = joined;
    }
    const qsizetype held = RunOutput::incompleteUtf8Length(bytes);
    QString text = QString::fromUtf8(bytes.first(bytes.size() - held));
    if (!m_heldText.isEmpty())
        text.prepend(m_heldText);
    // A chunk ending in E2 82, the first two bytes of a euro sign, leaves both here until AC
    // arrives.
    m_heldBytes = bytes.last(held).toByteArray();

    RunOutput::Cleaned cleaned = RunOutput::removeEscapes(text, false);
    m_heldText = cleaned.consumed < text.size() ? text.sliced(cleaned.consumed) : QString();
    return Piece {std::move(cleaned.plain), std::move(cleaned.coloured)};
}

OutputDecoder::Piece OutputDecoder::finish()
{
    // The held text was read before the held bytes, so it goes first.
    QString text = m_heldText + QString::fromUtf8(m_heldBytes);
    m_heldText.clear();
    m_heldBytes.clear();
    RunOutput::Cleaned cleaned = RunOutput::removeEscapes(text, true);
    return Piece {std::move(cleaned.plain), std::move(cleaned.coloured)};
}
