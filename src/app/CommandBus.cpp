/*
 * Turns a command name and an optional object into two signals, a general one and one named after
 * the command. A constant table ties each name to its signal, and post() looks the name up there
 * and passes the row's index to deliver(), directly or through the event loop of the bus's thread.
 * The typed post helpers wrap their argument in a QVariant of the type that the matching strict
 * reader accepts. Receivers unpack it with those readers, which yield nothing on a type mismatch.
 */
#include "CommandBus.h"

#include "UuidText.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace {

// Exactly one of the two pointers is set in a row. deliver() tests only `plain` and otherwise
// calls through `withObject`, so a row with both null would call a null member pointer.
struct Entry {
    QLatin1StringView name;
    void (CommandBus::*plain)();
    void (CommandBus::*withObject)(const QVariant &);
};

// One row per command, in the order of declaration; a command without an
// object has a signal without one.
const Entry kEntries[] = {
    {ImletCommand::newProject, &CommandBus::newProject, nullptr},
    {ImletCommand::showProject, nullptr, &CommandBus::showProject},
    {ImletCommand::showConnection, nullptr, &CommandBus::showConnection},
    {ImletCommand::editProject, nullptr, &CommandBus::editProject},
    {ImletCommand::showSettingsTab, nullptr, &CommandBus::showSettingsTab},
    {ImletCommand::quickOpen, &CommandBus::quickOpen, nullptr},
    {ImletCommand::focusSearch, &CommandBus::focusSearch, nullptr},
    {ImletCommand::showPage, nullptr, &CommandBus::showPage},
    {ImletCommand::switchTab, nullptr, &CommandBus::switchTab},
    {ImletCommand::addWithURL, nullptr, &CommandBus::addWithURL},
    {ImletCommand::addFromFolder, &CommandBus::addFromFolder, nullptr},
    {ImletCommand::moveSelection, nullptr, &CommandBus::moveSelection},
    {ImletCommand::primaryOnSelection, &CommandBus::primaryOnSelection, nullptr},
    {ImletCommand::removeSelection, &CommandBus::removeSelection, nullptr},
    {ImletCommand::moveSessionSelection, nullptr, &CommandBus::moveSessionSelection},
    {ImletCommand::primaryOnSession, &CommandBus::primaryOnSession, nullptr},
    {ImletCommand::removeSession, &CommandBus::removeSession, nullptr},
    {ImletCommand::showOutput, nullptr, &CommandBus::showOutput},
    {ImletCommand::findInOutput, &CommandBus::findInOutput, nullptr},
    {ImletCommand::jumpToFirstError, &CommandBus::jumpToFirstError, nullptr},
    {ImletCommand::resetWindowSize, &CommandBus::resetWindowSize, nullptr},
    {ImletCommand::recorderStarted, nullptr, &CommandBus::recorderStarted},
};

// Compares the whole name, prefix included and case-sensitively: "Imlet.quickOpen" is found,
// "quickOpen" gives -1.
int indexOf(const QString &name)
{
    for (int i = 0; i < int(std::size(kEntries)); ++i) {
        if (name == kEntries[i].name)
            return i;
    }
    return -1;
}

} // namespace

CommandBus::CommandBus() = default;

CommandBus &CommandBus::shared()
{
    // Made on first use and kept for the life of the process; it belongs to
    // the main thread even when that first use happens elsewhere.
    static CommandBus *const bus = [] {
        auto *made = new CommandBus;
        // moveToThread() has to be called from the thread the object currently lives in, so the
        // move is made here by the creating thread. With no application object yet, the bus stays
        // on the thread that made it.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *bus;
}

CommandBus *CommandBus::create(QQmlEngine *, QJSEngine *)
{
    CommandBus *bus = &shared();
    // Without explicit C++ ownership the QML engine would take the singleton as its own and delete
    // it at shutdown, while shared() still hands out the same pointer.
    QJSEngine::setObjectOwnership(bus, QJSEngine::CppOwnership);
    return bus;
}

const QStringList &CommandBus::names()
{
    static const QStringList list = [] {
        QStringList made;
        for (const Entry &entry : kEntries)
            made << QString(entry.name);
        return made;
    }();
    return list;
}

// True means the name is known and the command was delivered or queued; it does not tell whether
// anyone listened. From another thread it returns before delivery.
bool CommandBus::post(const QString &name, const QVariant &object)
{
    const int index = indexOf(name);
    if (index < 0) {
        qWarning("CommandBus: no command is named \"%s\"", qPrintable(name));
        return false;
    }
    // The index and a copy of the object are captured by value because the caller's arguments may
    // be gone when the queued call runs. The index stays valid since the table is constant.
    if (QThread::currentThread() == thread())
        deliver(index, object);
    else
        QMetaObject::invokeMethod(this, [this, index, object] { deliver(index, object); }, Qt::QueuedConnection);
    return true;
}

// False covers both a text that is no id, which is not logged, and an unknown name, which post()
// logs.
bool CommandBus::postId(const QString &name, const QString &idText)
{
    const std::optional<QUuid> id = parseUuid(idText);
    if (!id)
        return false;
    return post(name, QVariant::fromValue(*id));
}

// Listeners of `command` hear every command before the named signal goes out. An object posted
// with a plain command reaches only them, as the plain signal has no parameter.
void CommandBus::deliver(int index, const QVariant &object)
{
    const Entry &entry = kEntries[index];
    emit command(QString(entry.name), object);
    if (entry.plain)
        (this->*entry.plain)();
    else
        (this->*entry.withObject)(object);
}

// The variant holds a QUuid and not its text, since idObject() refuses a string.
void CommandBus::postShowProject(const QUuid &id)
{
    post(ImletCommand::showProject, QVariant::fromValue(id));
}

void CommandBus::postEditProject(const QUuid &id)
{
    post(ImletCommand::editProject, QVariant::fromValue(id));
}

void CommandBus::postShowOutput(const QUuid &id)
{
    post(ImletCommand::showOutput, QVariant::fromValue(id));
}

void CommandBus::postShowConnection(const QString &connectionID)
{
    post(ImletCommand::showConnection, connectionID);
}

void CommandBus::postShowSettingsTab(const QString &tab)
{
    post(ImletCommand::showSettingsTab, tab);
}

void CommandBus::postShowPage(const QString &page)
{
    post(ImletCommand::showPage, page);
}

// The step travels as an int, which stepObject() reads back unchanged.
void CommandBus::postSwitchTab(int step)
{
    post(ImletCommand::switchTab, step);
}

void CommandBus::postAddWithURL(const QUrl &location)
{
    post(ImletCommand::addWithURL, location);
}

void CommandBus::postMoveSelection(int step)
{
    post(ImletCommand::moveSelection, step);
}

void CommandBus::postMoveSessionSelection(int step)
{
    post(ImletCommand::moveSessionSelection, step);
}

void CommandBus::postRecorderStarted(const QString &action)
{
    post(ImletCommand::recorderStarted, action);
}

std::optional<QUuid> CommandBus::idObject(const QVariant &object)
{
    // The type is checked first because QVariant would otherwise convert a string to a QUuid.
    if (object.typeId() != QMetaType::QUuid)
        return std::nullopt;
    return object.value<QUuid>();
}

std::optional<QString> CommandBus::textObject(const QVariant &object)
{
    if (object.typeId() != QMetaType::QString)
        return std::nullopt;
    return object.toString();
}

std::optional<int> CommandBus::stepObject(const QVariant &object)
{
    switch (object.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        // Widened before the range check, so 2147483648 yields nothing and does not wrap to a
        // negative step.
        const qlonglong value = object.toLongLong();
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(value);
    }
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Read and compared as unsigned: 4294967295 is refused and does not turn into -1.
        const qulonglong value = object.toULongLong();
        if (value > qulonglong(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(value);
    }
    case QMetaType::Double: {
        const double value = object.toDouble();
        // NaN and infinities are refused first, then fractions, then values outside int, for which
        // the cast below would be undefined. So 3.0 gives 3 and 2.5 gives nothing.
        if (!std::isfinite(value) || std::trunc(value) != value || value < std::numeric_limits<int>::min()
            || value > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(value);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QUrl> CommandBus::urlObject(const QVariant &object)
{
    if (object.typeId() != QMetaType::QUrl)
        return std::nullopt;
    return object.toUrl();
}

QString CommandBus::idText(const QVariant &object)
{
    const std::optional<QUuid> id = idObject(object);
    return id ? uuidText(*id) : QString();
}
