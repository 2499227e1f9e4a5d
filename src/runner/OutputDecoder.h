#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Turns the terminal's output, read by read, into text without escape
// sequences. A read can end anywhere: inside a UTF-8 character or inside an
// escape sequence. Such a tail is held back and completed by the next read,
// so a character or a colour change that straddles two reads comes out
// whole. Bytes that are invalid in themselves still become U+FFFD.
class OutputDecoder
{
public:
    struct Piece {
        QString plain; // no escape sequences
        QString coloured; // colour and style sequences kept
        bool isEmpty() const { return plain.isEmpty() && coloured.isEmpty(); }
    };

    Piece decode(QByteArrayView chunk);
    // The end of the output: whatever is held back, taken as it stands.
    Piece finish();

private:
    QByteArray m_heldBytes; // the start of a UTF-8 character
    QString m_heldText; // the start of an escape sequence
};
