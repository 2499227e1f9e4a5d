/*
 * Words the question asked on quitting and puts it up as a message box that reports back through a
 * callback. quitAlertText chooses the sentences and button titles; ask turns each title back into
 * a Choice, so the titles in both must stay equal. One box at a time is tracked, and dismiss
 * removes it without an answer.
 */
#include "QuitAlert.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

QuitAlertText quitAlertText(const QList<std::optional<QString>> &names, bool backgroundOffered)
{
    const qsizetype count = names.size();
    const bool everyNamed = std::all_of(names.cbegin(), names.cend(), [](const auto &name) { return name.has_value(); });

    QuitAlertText text;
    // Two named runs give "A and B are running"; three, or two with one nameless, give a count.
    // Both names go in with one arg call, so a "%2" inside the first is not replaced.
    if (everyNamed && count == 1)
        text.message = QStringLiteral("%1 is running").arg(*names[0]);
    else if (everyNamed && count == 2)
        text.message = QStringLiteral("%1 and %2 are running").arg(*names[0], *names[1]);
    else if (count == 1)
        text.message = QStringLiteral("1 imlet is running");
    else
        text.message = QStringLiteral("%1 imlets are running").arg(count);

    if (backgroundOffered) {
        text.informative = QStringLiteral("Keep %1 running in the background? You'll find Imlet in the system tray.")
                               .arg(count == 1 ? QStringLiteral("it") : QStringLiteral("them"));
        text.buttons = {QStringLiteral("Run in Background"), QStringLiteral("Stop and Quit"), QStringLiteral("Cancel")};
        text.offersRemember = true;
    } else {
        text.informative = QStringLiteral("Quitting Imlet stops the apps it started.");
        text.buttons = {QStringLiteral("Stop and Quit"), QStringLiteral("Cancel")};
    }
    return text;
}

// The pointer turns null by itself when the closed box is deleted, so dismiss does not touch a
// dead one.
struct MessageBoxQuitAlert::Shown {
    QPointer<QMessageBox> box;
};

MessageBoxQuitAlert::MessageBoxQuitAlert()
    : m_shown(std::make_unique<Shown>())
{
}

MessageBoxQuitAlert::~MessageBoxQuitAlert()
{
    dismiss();
}

void MessageBoxQuitAlert::ask(const QuitAlertText &text, Answer answer)
{
    // A new question replaces one still up, whose answer is then never called.
    dismiss();
    // No parent: the question must come up while every window is hidden.
    auto *box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Imlet"));
    box->setText(text.message);
    box->setInformativeText(text.informative);
    // Keeps a name that looks like markup from being rendered as such.
    box->setTextFormat(Qt::PlainText);

    QList<std::pair<QAbstractButton *, Choice>> choices;
    for (const QString &title : text.buttons) {
        if (title == QLatin1String("Cancel")) {
            QAbstractButton *cancel = box->addButton(title, QMessageBox::RejectRole);
            box->setEscapeButton(cancel);
            choices.append({cancel, Choice::cancel});
        } else if (title == QLatin1String("Run in Background")) {
            choices.append({box->addButton(title, QMessageBox::AcceptRole), Choice::runInBackground});
        } else {
            // Any other title counts as stop and quit, so a new kind of button needs its own
            // branch above.
            choices.append({box->addButton(title, QMessageBox::DestructiveRole), Choice::stopAndQuit});
        }
    }
    if (!choices.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton *>(choices.first().first));
    if (text.offersRemember)
        box->setCheckBox(new QCheckBox(QStringLiteral("Remember my choice")));

    // Closing the box by the window manager counts as Cancel.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, choices, answer, answered](QAbstractButton *button) {
        *answered = true;
        Choice choice = Choice::cancel;
        for (const auto &[candidate, meaning] : choices) {
            if (candidate == button)
                choice = meaning;
        }
        const bool remember = box->checkBox() && box->checkBox()->isChecked();
        answer(choice, remember);
    });
    QObject::connect(box, &QDialog::rejected, box, [answer, answered] {
        // A click on Cancel also rejects the dialog; the flag, set by the click, keeps the answer
        // from being sent twice.
        if (!std::exchange(*answered, true))
            answer(Choice::cancel, false);
    });
    m_shown->box = box;
    box->show();
    box->raise();
    box->activateWindow();
}

void MessageBoxQuitAlert::dismiss()
{
    if (QMessageBox *box = m_shown->box) {
        m_shown->box = nullptr;
        // Must come before close(), which rejects the dialog and would otherwise send a Cancel
        // answer. Closing also deletes the box, through WA_DeleteOnClose.
        box->disconnect();
        box->close();
    }
}
