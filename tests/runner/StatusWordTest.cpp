/*
 * Checks that the word statusWord() writes for a RunState is read by StatusWord::isEnded() and
 * isUp() in line with isActive(). A second table feeds the two readers words directly, among them
 * one that stands for no known state.
 */
#include "StatusWord.h"

#include "RunState.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The application decides from a RunState whether a run is active; the
// helper decides it from the word in the file. The two must never disagree.
TEST(StatusWordTest, TheWordOfEveryRunStateReadsBackAsTheAppMeantIt)
{
    struct Row {
        RunState state;
        bool up;
    };
    // The loop checks only what is listed, so a new RunState needs a row here.
    const Row rows[] = {
        {RunState::stopped, false}, {RunState::starting, false}, {RunState::live, true},
        {RunState::unhealthy, false}, {RunState::stopping, false}, {RunState::failed, false},
    };
    QStringList words;
    for (const Row &row : rows) {
        const QString word = statusWord(row.state);
        SCOPED_TRACE(word.toStdString());
        EXPECT_EQ(!StatusWord::isEnded(word), isActive(row.state));
        EXPECT_EQ(StatusWord::isUp(word), row.up);
        // Looked up before the word is appended, so each word is compared with those of the
        // earlier rows only.
        EXPECT_FALSE(words.contains(word)) << "two states share a word";
        words.append(word);
    }
    EXPECT_FALSE(words.contains(StatusWord::kOutside)) << "an outside copy is no state of a run of ours";
}

TEST(StatusWordTest, OnlyTheEndedWordsHideARun)
{
    struct Row {
        const char *word;
        bool ended;
        bool up;
    };
    // An unknown or empty word counts as neither ended nor up: the run stays visible but is not
    // reported as running.
    const Row rows[] = {
        {"outside", false, true},
        {"a word of a newer application", false, false},
        {"", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(StatusWord::isEnded(QString::fromUtf8(row.word)), row.ended);
        EXPECT_EQ(StatusWord::isUp(QString::fromUtf8(row.word)), row.up);
    }
}

}
