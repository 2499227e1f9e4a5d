#pragma once

#include <QString>

// Text rules shared by the detectors. Lengths count what a reader sees as one
// character (grapheme clusters), so a cut never splits an accent or an emoji.
namespace DetectionText {

qsizetype characterCount(const QString &text);
// The first `count` characters.
QString firstCharacters(const QString &text, qsizetype count);
// `text` when it has at most `limit` characters; otherwise its first `keep`
// characters, trimmed of spaces, and "…".
QString capped(const QString &text, qsizetype limit, qsizetype keep);
// Spaces only, as the cut texts are trimmed.
QString trimPlainSpaces(const QString &text);

} // namespace DetectionText
