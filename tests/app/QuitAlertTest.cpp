/*
 * Puts up the real message box, closes it in different ways and compares the answers handed back.
 * The alert does not give out its box, so shownBox looks for it among the application's top-level
 * widgets and button picks what to click by its label. One alert and one list of answers serve the
 * whole test, so the counts add up from question to question.
 */
#include "QuitAlert.h"

#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A hidden box is passed over, because one that was closed can stay in the widget list until it is
// deleted.
QMessageBox *shownBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QAbstractButton *button(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *each : box->buttons()) {
        if (each->text() == title)
            return each;
    }
    return nullptr;
}

struct Answers {
    QList<std::pair<QuitAlert::Choice, bool>> given;
    QuitAlert::Answer answer()
    {
        // The callback holds a pointer to this object, so it must stay in place for as long as a
        // question can still be answered.
        return [this](QuitAlert::Choice choice, bool remember) { given.append({choice, remember}); };
    }
};

// The question comes up with no window of Imlet on screen, so it has no
// parent; each way of answering it gives one answer.
TEST(MessageBoxQuitAlert, AnswersOnceForEachWayOfClosingIt)
{
    MessageBoxQuitAlert alert;
    const QuitAlertText text = quitAlertText({QString("Notes")}, true);

    Answers answers;
    alert.ask(text, answers.answer());
    QMessageBox *box = shownBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->text(), "Notes is running");
    EXPECT_EQ(box->informativeText(), text.informative);
    ASSERT_TRUE(box->checkBox());
    EXPECT_EQ(box->checkBox()->text(), "Remember my choice");
    EXPECT_EQ(static_cast<QAbstractButton *>(box->defaultButton()), button(box, "Run in Background"));
    box->checkBox()->setChecked(true);
    button(box, "Run in Background")->click();
    EXPECT_EQ(answers.given, (QList<std::pair<QuitAlert::Choice, bool>>{{QuitAlert::Choice::runInBackground, true}}));
    EXPECT_TRUE(waitUntil([] { return shownBox() == nullptr; }));

    // Escape is Cancel.
    alert.ask(text, answers.answer());
    box = shownBox();
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(answers.given.size(), 2);
    EXPECT_EQ(answers.given.last().first, QuitAlert::Choice::cancel);

    // Without the background there is no box to tick.
    alert.ask(quitAlertText({QString("Notes")}, false), answers.answer());
    box = shownBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->checkBox());
    button(box, "Stop and Quit")->click();
    // The answer says false for remembering, as there was no tick to read.
    EXPECT_EQ(answers.given.last(), std::make_pair(QuitAlert::Choice::stopAndQuit, false));

    // Taken away by the end of the session: no answer at all.
    alert.ask(text, answers.answer());
    ASSERT_TRUE(shownBox());
    alert.dismiss();
    EXPECT_TRUE(waitUntil([] { return shownBox() == nullptr; }));
    // One answer each from the button, Escape and the second button makes three; the dismissed
    // question adds none.
    EXPECT_EQ(answers.given.size(), 3);
}

} // namespace
