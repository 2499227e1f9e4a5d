#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <optional>

// The names of the in-app commands, "Imlet." followed by the command word.
namespace ImletCommand {
inline constexpr QLatin1StringView newProject{"Imlet.newProject"};
inline constexpr QLatin1StringView showProject{"Imlet.showProject"};
inline constexpr QLatin1StringView showConnection{"Imlet.showConnection"};
inline constexpr QLatin1StringView editProject{"Imlet.editProject"};
inline constexpr QLatin1StringView showSettingsTab{"Imlet.showSettingsTab"};
inline constexpr QLatin1StringView quickOpen{"Imlet.quickOpen"};
inline constexpr QLatin1StringView focusSearch{"Imlet.focusSearch"};
inline constexpr QLatin1StringView showPage{"Imlet.showPage"};
inline constexpr QLatin1StringView switchTab{"Imlet.switchTab"};
inline constexpr QLatin1StringView addWithURL{"Imlet.addWithURL"};
inline constexpr QLatin1StringView addFromFolder{"Imlet.addFromFolder"};
inline constexpr QLatin1StringView moveSelection{"Imlet.moveSelection"};
inline constexpr QLatin1StringView primaryOnSelection{"Imlet.primaryOnSelection"};
inline constexpr QLatin1StringView removeSelection{"Imlet.removeSelection"};
inline constexpr QLatin1StringView moveSessionSelection{"Imlet.moveSessionSelection"};
inline constexpr QLatin1StringView primaryOnSession{"Imlet.primaryOnSession"};
inline constexpr QLatin1StringView removeSession{"Imlet.removeSession"};
inline constexpr QLatin1StringView showOutput{"Imlet.showOutput"};
inline constexpr QLatin1StringView findInOutput{"Imlet.findInOutput"};
inline constexpr QLatin1StringView jumpToFirstError{"Imlet.jumpToFirstError"};
inline constexpr QLatin1StringView resetWindowSize{"Imlet.resetWindowSize"};
inline constexpr QLatin1StringView recorderStarted{"Imlet.recorderStarted"};
} // namespace ImletCommand

// The one application-wide channel for commands that start in one place of
// the interface and are carried out in another. A command is a name and at
// most one object: an imlet id (QUuid), a text (QString), a step (int) or a
// location (QUrl). Every post reaches `command` and the signal named after
// the command word; observers read the object with the strict readers below
// and decide themselves what a missing or mistyped object means.
//
// Delivery happens on the main thread: a post made there is delivered before
// `post` returns, a post from another thread is queued to it. Nothing is
// kept: a command posted while nobody listens is lost.
class CommandBus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static CommandBus &shared();
    // QML gets the same instance as the C++ code, never one of its own.
    static CommandBus *create(QQmlEngine *, QJSEngine *);

    // The names in their order of declaration.
    static const QStringList &names();

    // Posts `name` with `object`; false (and nothing delivered) for a name
    // that is not one of the commands.
    Q_INVOKABLE bool post(const QString &name, const QVariant &object = QVariant());
    // For QML, where ids are texts: posts `name` with the id read from
    // `idText` as a QUuid object; posts nothing when the text is no id.
    Q_INVOKABLE bool postId(const QString &name, const QString &idText);

    void postShowProject(const QUuid &id);
    void postEditProject(const QUuid &id);
    void postShowOutput(const QUuid &id);
    Q_INVOKABLE void postShowConnection(const QString &connectionID);
    Q_INVOKABLE void postShowSettingsTab(const QString &tab);
    Q_INVOKABLE void postShowPage(const QString &page);
    Q_INVOKABLE void postSwitchTab(int step);
    Q_INVOKABLE void postAddWithURL(const QUrl &location);
    Q_INVOKABLE void postMoveSelection(int step);
    Q_INVOKABLE void postMoveSessionSelection(int step);
    Q_INVOKABLE void postRecorderStarted(const QString &action);

    // Strict readers of an object: only a value of exactly that kind counts,
    // so a text never passes for an id or a number, and a number for a text.
    static std::optional<QUuid> idObject(const QVariant &object);
    static std::optional<QString> textObject(const QVariant &object);
    // Any integer, or a whole number in a double (what QML hands over).
    static std::optional<int> stepObject(const QVariant &object);
    static std::optional<QUrl> urlObject(const QVariant &object);
    // The id of an id object in Imlet's text form, empty for anything else.
    Q_INVOKABLE static QString idText(const QVariant &object);

signals:
    void command(const QString &name, const QVariant &object);

    void newProject();
    void showProject(const QVariant &object);
    void showConnection(const QVariant &object);
    void editProject(const QVariant &object);
    void showSettingsTab(const QVariant &object);
    void quickOpen();
    void focusSearch();
    void showPage(const QVariant &object);
    void switchTab(const QVariant &object);
    void addWithURL(const QVariant &object);
    void addFromFolder();
    void moveSelection(const QVariant &object);
    void primaryOnSelection();
    void removeSelection();
    void moveSessionSelection(const QVariant &object);
    void primaryOnSession();
    void removeSession();
    void showOutput(const QVariant &object);
    void findInOutput();
    void jumpToFirstError();
    void resetWindowSize();
    void recorderStarted(const QVariant &object);

private:
    CommandBus();
    void deliver(int index, const QVariant &object);
};
