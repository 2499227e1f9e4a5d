#include "Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The icon font draws an icon for the ligature of its name: a name it knows
// shapes to one glyph, any other word to one glyph per letter.
int glyphsFor(const QString &text)
{
    QFont font(Symbols::fontFamily());
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int count = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (const quint32 index : run.glyphIndexes())
            count += index != 0 ? 1 : 100;
    }
    return count;
}

TEST(Symbols, TheFontIsTheBundledIconFont)
{
    EXPECT_EQ(Symbols::fontFamily(), QStringLiteral("Material Icons"));
    EXPECT_EQ(glyphsFor(QStringLiteral("not_an_icon_name")), 16);
}

TEST(Symbols, EveryNameDrawsOneIcon)
{
    const QStringList names = Symbols::names();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names)
        EXPECT_EQ(glyphsFor(Symbols::glyph(name)), 1) << name.toStdString() << " -> "
                                                     << Symbols::glyph(name).toStdString();
}

TEST(Symbols, AnUnknownNameDrawsAQuestionMark)
{
    EXPECT_FALSE(Symbols::contains(QStringLiteral("no.such.symbol")));
    EXPECT_EQ(Symbols::glyph(QStringLiteral("no.such.symbol")), QStringLiteral("help_outline"));
    EXPECT_EQ(glyphsFor(Symbols::glyph(QStringLiteral("no.such.symbol"))), 1);
}

// A view that names a symbol the table lacks shows a question mark instead
// of its icon, which only a look at the running window would reveal. Views
// name symbols in calls of the table and in the `symbol` of the shared
// buttons and labels.
TEST(Symbols, EveryNameTheViewsUseIsInTheTable)
{
    static const QRegularExpression call(QStringLiteral(
        R"((?:Symbols\.glyph\(\s*|\bsymbol\s*:\s*)["']([^"']*)["'])"));
    QDirIterator files(QStringLiteral(IMLET_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int literals = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        QFile source(file);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file.toStdString();
        const QString text = QString::fromUtf8(source.readAll());
        for (const QRegularExpressionMatch &match : call.globalMatch(text)) {
            if (match.captured(1).isEmpty())
                continue;
            ++literals;
            EXPECT_TRUE(Symbols::contains(match.captured(1)))
                << file.toStdString() << " uses \"" << match.captured(1).toStdString() << "\"";
        }
    }
    EXPECT_GT(literals, 0);
}

}
