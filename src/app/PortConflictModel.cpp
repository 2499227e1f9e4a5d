/*
 * Turns a held-back start into the texts, flags and actions of a sheet. A QML value is decoded by
 * conflictFrom into m_conflict, and appear then resets the state the user can change: the proposed
 * port, the typed port, the remember flag and the open details. The getters keep no cache: they
 * work their answer out from m_conflict on each read, and the change signals tell QML when to read
 * again. While QML is creating the object, setters only store their values, and componentComplete
 * runs appear once with all of them in place. The start and stop actions check their conditions
 * again before handing over to m_store.
 */
#include "PortConflictModel.h"

#include "CommandBus.h"
#include "PortScanner.h"
#include "RegistryCodec.h"
#include "RunStateLook.h"
#include "UserPort.h"

#include <QJSValue>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kSeparator = QStringLiteral(" · ");
const QString kSystemOrOtherUser = QStringLiteral("the system or another user");

// Unwraps a JavaScript object into a plain map, since QML can hand one over as a QJSValue.
// Anything that is not a map comes back as an empty map, so callers can look up keys without
// checking first.
QVariantMap mapOf(QVariant value)
{
    // The exact type test matters: canConvert alone may also accept values that are not a QJSValue
    // but could be turned into one.
    if (value.canConvert<QJSValue>() && value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// Gives nothing for a missing or empty map before the decoder is asked. The decoder's error text
// is dropped, so callers learn only whether there is a record.
std::optional<ProjectRecord> recordFrom(const QVariant &value)
{
    const QVariantMap map = mapOf(value);
    if (map.isEmpty())
        return std::nullopt;
    QString error;
    return RegistryCodec::decodeRecord(QJsonObject::fromVariantMap(map), &error);
}

// Keeps "not known" apart from an empty text: a missing key gives an invalid variant and becomes
// nullopt, while an empty string stays a value.
std::optional<QString> textFrom(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> dateFrom(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Text that does not parse as a date gives an invalid QDateTime. It is turned into nullopt
    // here so that age is not asked to measure from it.
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QVariantMap detailRow(const QString &label, const QString &value, bool monospaced = false)
{
    return {
        {QStringLiteral("label"), label},
        {QStringLiteral("value"), value},
        {QStringLiteral("monospaced"), monospaced},
    };
}

}

PortConflictModel::PortConflictModel(QObject *parent)
    : QObject(parent)
{
}

// The store is held in a QPointer, which turns null when the store is destroyed, so each use of
// m_store tests it first. A new store means a new search for a free port, hence the call to
// appear.
void PortConflictModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    emit storeChanged();
    if (!m_creating)
        appear();
}

void PortConflictModel::setConflict(const std::optional<PortKeeper::Conflict> &conflict)
{
    m_conflict = conflict;
    // Sent before appear runs, so handlers of this signal still see the previous proposed and
    // typed port; appear sends the signals for those itself.
    emit conflictChanged();
    if (!m_creating)
        appear();
}

void PortConflictModel::setConflictForQml(const QVariant &value)
{
    // Stored before setConflict emits conflictChanged, so a binding that reads the property back
    // at that moment gets the new value.
    m_conflictValue = value;
    setConflict(conflictFrom(value));
}

std::optional<PortKeeper::Conflict> PortConflictModel::conflictFrom(const QVariant &value)
{
    // The project is the one part that must decode, because each way of starting needs it. Other
    // missing parts fall back to defaults that claim little: no port is 0, no process is -1, and
    // canStop is false.
    const QVariantMap map = mapOf(value);
    const auto project = recordFrom(map.value(QStringLiteral("project")));
    if (!project)
        return std::nullopt;
    PortKeeper::Conflict conflict;
    conflict.project = *project;
    conflict.port = map.value(QStringLiteral("port")).toInt();

    const QVariantMap holder = mapOf(map.value(QStringLiteral("holder")));
    // A missing number becomes -1 rather than the 0 that toInt would give for an invalid variant.
    conflict.holder.pid = pid_t(holder.value(QStringLiteral("pid"), -1).toInt());
    conflict.holder.processGroup = pid_t(holder.value(QStringLiteral("processGroup"), -1).toInt());
    conflict.holder.name = holder.value(QStringLiteral("name")).toString();
    conflict.holder.otherUser = holder.value(QStringLiteral("otherUser")).toBool();

    const QVariantMap details = mapOf(map.value(QStringLiteral("details")));
    PortScanner::HolderDetails &d = conflict.details;
    d.pid = pid_t(details.value(QStringLiteral("pid"), -1).toInt());
    d.processGroup = pid_t(details.value(QStringLiteral("processGroup"), -1).toInt());
    d.name = details.value(QStringLiteral("name")).toString();
    d.command = textFrom(details.value(QStringLiteral("command")));
    d.startedWith = textFrom(details.value(QStringLiteral("startedWith")));
    d.folder = textFrom(details.value(QStringLiteral("folder")));
    d.startedAt = dateFrom(details.value(QStringLiteral("startedAt")));
    d.startedFrom = textFrom(details.value(QStringLiteral("startedFrom")));
    // A count below 1 is raised to 1, because the holder itself is a process. With 0 or nothing
    // given, stopSummary therefore speaks of "this process".
    d.processCount = std::max(1, details.value(QStringLiteral("processCount"), 1).toInt());
    for (const QVariant &port : details.value(QStringLiteral("otherPorts")).toList())
        d.otherPorts.append(port.toInt());
    d.connections = details.value(QStringLiteral("connections")).toInt();
    d.canStop = details.value(QStringLiteral("canStop")).toBool();

    // Either record may be absent or fail to decode without rejecting the conflict; the holder is
    // then described by its process details alone.
    conflict.holderImlet = recordFrom(map.value(QStringLiteral("holderImlet")));
    conflict.outsideImlet = recordFrom(map.value(QStringLiteral("outsideImlet")));
    return conflict;
}

void PortConflictModel::setStartExpanded(bool expanded)
{
    if (m_startExpanded == expanded)
        return;
    m_startExpanded = expanded;
    emit startExpandedChanged();
    // After creation a change also opens or closes the details at once, replacing what the user
    // last chose. During creation appear does this later.
    if (!m_creating)
        setShowingDetails(expanded);
}

void PortConflictModel::classBegin()
{
    // QML calls this before it assigns properties and componentComplete after, in an order of
    // assignment that cannot be relied on. The flag keeps the setters from searching for a port
    // with half of the inputs. An object made in C++ gets neither call, so its setters act at
    // once.
    m_creating = true;
}

void PortConflictModel::componentComplete()
{
    m_creating = false;
    appear();
}

void PortConflictModel::appear()
{
    setShowingDetails(m_startExpanded);
    // The search starts at the port in use, not at the imlet's own current port.
    m_newPort = 0;
    // 0 stands for "no port found", which leaves the typed text empty and makes startOnNewPort
    // refuse.
    if (m_store && m_conflict)
        m_newPort = m_store->freePort(m_conflict->project, m_conflict->port, false).value_or(0);
    // The signals below are sent even when the values are unchanged, because texts bound to them
    // also name the project, which a new conflict may have replaced. Going through the setters
    // would skip an equal value.
    emit newPortChanged();
    m_customText = m_newPort > 0 ? QString::number(m_newPort) : QString();
    m_rememberCustom = false;
    emit customChanged();
    emit rememberCustomChanged();
}

// An imlet as holder is never unseen, whatever its process details say. Otherwise another user's
// process or a pid below 1, such as the -1 for a missing one, counts as unseen.
bool PortConflictModel::holderUnseen() const
{
    return m_conflict && !m_conflict->holderImlet && (m_conflict->holder.otherUser || m_conflict->details.pid < 1);
}

QString PortConflictModel::title() const
{
    if (!m_conflict)
        return QString();
    return QStringLiteral("Port %1 is already in use").arg(m_conflict->port);
}

bool PortConflictModel::holderIsImlet() const
{
    return m_conflict && m_conflict->holderImlet.has_value();
}

// The one choice behind the icon getters: the imlet running the holder comes first, then the imlet
// recognised outside, then nothing. Keeping it here makes path, initial and hue come from the same
// record.
std::optional<ProjectRecord> PortConflictModel::iconRecord() const
{
    if (!m_conflict)
        return std::nullopt;
    if (m_conflict->holderImlet)
        return m_conflict->holderImlet;
    return m_conflict->outsideImlet;
}

bool PortConflictModel::showsImletIcon() const
{
    return iconRecord().has_value();
}

QString PortConflictModel::iconPath() const
{
    const auto record = iconRecord();
    return record ? record->iconPath.value_or(QString()) : QString();
}

QString PortConflictModel::iconInitial() const
{
    const auto record = iconRecord();
    return record ? record->initial() : QString();
}

double PortConflictModel::iconHue() const
{
    const auto record = iconRecord();
    return record ? record->hue() : 0;
}

QString PortConflictModel::holderSymbol() const
{
    if (m_conflict && m_conflict->details.looksLikeDatabase())
        return QStringLiteral("cylinder.split.1x2");
    return QStringLiteral("terminal");
}

QString PortConflictModel::holderTitle() const
{
    if (!m_conflict)
        return QString();
    if (m_conflict->holderImlet)
        return m_conflict->holderImlet->name;
    if (const auto &outside = m_conflict->outsideImlet) {
        // When the outside holder is the very project being started, its name is taken from the
        // conflict's project, so title and buttons use the same name.
        const QString name = outside->id == m_conflict->project.id ? m_conflict->project.name : outside->name;
        return name + QStringLiteral(", started outside Imlet");
    }
    // Neither a name nor a process number can be read for it; -1 means nothing to a person.
    if (holderUnseen())
        return QStringLiteral("The system or another user");
    return m_conflict->details.name;
}

QString PortConflictModel::holderCommand() const
{
    if (!m_conflict || m_conflict->holderImlet)
        return QString();
    return m_conflict->details.command.value_or(QString());
}

// Joins only the parts that are known. With folder "~/shop", started from "Terminal" 5 minutes
// ago, it gives "~/shop · from Terminal · 5 min ago". For an imlet the first part is fixed and the
// origin is left out.
QString PortConflictModel::holderSubtitle() const
{
    if (!m_conflict)
        return QString();
    const PortScanner::HolderDetails &d = m_conflict->details;
    QStringList parts;
    if (m_conflict->holderImlet)
        parts << QStringLiteral("Running in Imlet");
    else if (d.folder)
        parts << *d.folder;
    if (!m_conflict->holderImlet && d.startedFrom)
        parts << QStringLiteral("from ") + *d.startedFrom;
    if (d.startedAt)
        parts << age(*d.startedAt, now());
    return parts.join(kSeparator);
}

int PortConflictModel::liveState()
{
    return RunStateLook::number(RunState::live);
}

QString PortConflictModel::warning() const
{
    if (!m_conflict)
        return QString();
    const PortScanner::HolderDetails &d = m_conflict->details;
    // Being unable to stop outranks the database case, here and in warningSymbol, so the text and
    // the symbol agree for a database that belongs to someone else.
    if (!d.canStop) {
        return QStringLiteral("Imlet can't stop this process: it belongs to %1. Start %2 on a new port instead.")
            .arg(kSystemOrOtherUser, m_conflict->project.name);
    }
    if (d.looksLikeDatabase()) {
        return QStringLiteral("This looks like a database (%1). Other apps may rely on it, so starting on a new port "
                              "is safer.")
            .arg(d.name);
    }
    return stopSummary();
}

QString PortConflictModel::warningSymbol() const
{
    if (!m_conflict)
        return QString();
    if (!m_conflict->details.canStop)
        return QStringLiteral("lock");
    if (m_conflict->details.looksLikeDatabase())
        return QStringLiteral("exclamationmark.triangle.fill");
    return QString();
}

bool PortConflictModel::warningIsCaution() const
{
    return m_conflict && m_conflict->details.canStop && m_conflict->details.looksLikeDatabase();
}

// Builds one sentence from what stopping ends plus up to two side effects. With 3 processes, other
// port 5174 and 2 connections it reads "Stopping it ends 3 processes, frees port 5174 too and
// closes 2 open connections, likely browser tabs."
QString PortConflictModel::stopSummary() const
{
    if (!m_conflict)
        return QString();
    const PortScanner::HolderDetails &d = m_conflict->details;
    QString text;
    if (m_conflict->holderImlet)
        text = QStringLiteral("Stopping it stops %1 in Imlet").arg(m_conflict->holderImlet->name);
    else if (d.processCount < 2)
        text = QStringLiteral("Stopping it ends this process");
    else
        text = QStringLiteral("Stopping it ends %1 processes").arg(d.processCount);

    QStringList extras;
    if (d.otherPorts.size() == 1)
        extras << QStringLiteral("frees port %1 too").arg(d.otherPorts.first());
    else if (d.otherPorts.size() >= 2)
        extras << QStringLiteral("frees %1 other ports too").arg(d.otherPorts.size());
    if (d.connections == 1)
        extras << QStringLiteral("closes 1 open connection, likely a browser tab");
    else if (d.connections >= 2)
        extras << QStringLiteral("closes %1 open connections, likely browser tabs").arg(d.connections);

    // Each of the two chains above adds at most one entry, so there are no more than two to join.
    // A third kind of extra would need a new case here, or it would be left out of the text.
    if (extras.size() == 1)
        text += QStringLiteral(", and ") + extras.first();
    else if (extras.size() == 2)
        text += QStringLiteral(", ") + extras.first() + QStringLiteral(" and ") + extras.last();
    text += QLatin1Char('.');
    if (!m_conflict->holderImlet)
        text += QStringLiteral(" Anything unsaved in it is lost.");
    return text;
}

QVariantList PortConflictModel::detailRows() const
{
    QVariantList rows;
    if (!m_conflict)
        return rows;
    const PortScanner::HolderDetails &d = m_conflict->details;
    // Returns with a single row, since the rows below would print placeholder values such as PID
    // -1.
    if (holderUnseen()) {
        // Its process, command and clients are not this user's to read.
        rows << detailRow(QStringLiteral("Process"), QStringLiteral("Belongs to ") + kSystemOrOtherUser);
        return rows;
    }
    QString process = QStringLiteral("%1 (PID %2)").arg(d.name).arg(d.pid);
    if (d.processCount >= 2)
        process += kSeparator + QStringLiteral("%1 in its group").arg(d.processCount);
    rows << detailRow(QStringLiteral("Process"), process);
    if (d.command)
        rows << detailRow(QStringLiteral("Command"), *d.command, true);
    if (d.folder)
        rows << detailRow(QStringLiteral("Folder"), *d.folder, true);
    // The origin is shown only together with a time: without startedAt there is no row, even if
    // startedFrom is known.
    if (d.startedAt) {
        QString started = d.startedFrom ? QStringLiteral("from %1, ").arg(*d.startedFrom) : QString();
        rows << detailRow(QStringLiteral("Started"), started + age(*d.startedAt, now()));
    }
    if (!d.otherPorts.isEmpty()) {
        QStringList ports;
        for (const int port : d.otherPorts)
            ports << QStringLiteral(":%1").arg(port);
        rows << detailRow(QStringLiteral("Also uses"), ports.join(QLatin1Char(' ')), true);
    }
    const QString clients = d.connections == 0
        ? QStringLiteral("No open connections")
        : QStringLiteral("%1 open connection%2").arg(d.connections).arg(d.connections == 1 ? "" : "s");
    rows << detailRow(QStringLiteral("Clients"), clients);
    return rows;
}

bool PortConflictModel::canStop() const
{
    return m_conflict && m_conflict->details.canStop;
}

QString PortConflictModel::stopTitle() const
{
    if (m_conflict && m_conflict->holderImlet)
        return QStringLiteral("Stop %1 and Start").arg(m_conflict->holderImlet->name);
    return QStringLiteral("Stop It and Start");
}

// Together with stopComesFirst this splits the stoppable holders: a database puts the stop button
// first but not as default, any other holder the reverse. Both are false when the holder cannot be
// stopped, and canStop also guarantees that m_conflict is set before it is read.
bool PortConflictModel::stopIsDefault() const
{
    return canStop() && !m_conflict->details.looksLikeDatabase();
}

bool PortConflictModel::stopComesFirst() const
{
    return canStop() && m_conflict->details.looksLikeDatabase();
}

QString PortConflictModel::newPortHelp() const
{
    if (!m_conflict || m_newPort < 1)
        return QString();
    return QStringLiteral("Starts %1 on port %2, the next free one").arg(m_conflict->project.name).arg(m_newPort);
}

void PortConflictModel::setShowingDetails(bool showing)
{
    if (m_showingDetails == showing)
        return;
    m_showingDetails = showing;
    emit showingDetailsChanged();
}

void PortConflictModel::setCustomText(const QString &text)
{
    if (m_customText == text)
        return;
    m_customText = text;
    emit customChanged();
}

void PortConflictModel::setRememberCustom(bool remember)
{
    if (m_rememberCustom == remember)
        return;
    m_rememberCustom = remember;
    emit rememberCustomChanged();
}

bool PortConflictModel::canStartOnCustomPort() const
{
    const auto port = customPort();
    // The live lookup comes last, so it runs only for a usable port that differs from the one in
    // conflict.
    return m_conflict && port && *port != m_conflict->port && !PortScanner::holder(*port);
}

PortConflictModel::CustomLine PortConflictModel::customLine() const
{
    if (!m_conflict)
        return {};
    const CustomLine hint{QStringLiteral("Passed to %1 as PORT. Works when its start script or framework reads PORT.")
                              .arg(m_conflict->project.name),
                          false};
    // An empty field gets the hint and not a warning. After that the order goes from the text
    // itself to the outside world, and each step relies on the one before: the port is read only
    // once it has parsed. Typing "80" stops at the range message.
    if (m_customText.isEmpty())
        return hint;
    const auto port = customPort();
    if (!port)
        return {QStringLiteral("Use a number from 1024 to 65535."), true};
    if (*port == m_conflict->port)
        return {QStringLiteral("That's the port in use."), true};
    if (m_store) {
        if (const auto holder = m_store->portHolderDescription(*port, m_conflict->project.id))
            return {QStringLiteral("%1 is using %2.").arg(*holder).arg(*port), true};
    }
    return hint;
}

QString PortConflictModel::customMessage() const
{
    return customLine().text;
}

bool PortConflictModel::customMessageIsWarning() const
{
    return customLine().warning;
}

bool PortConflictModel::stopAndStart()
{
    if (!m_store || !canStop())
        return false;
    // Hands over the whole snapshot, not only the project, so the store knows which holder is
    // meant.
    m_store->stopHolderAndStart(*m_conflict);
    return true;
}

bool PortConflictModel::startOnNewPort()
{
    if (!m_store || !m_conflict || m_newPort < 1)
        return false;
    // The last argument is false here, while startOnCustomPort passes the user's remember choice.
    m_store->start(m_conflict->project, m_newPort, false);
    return true;
}

bool PortConflictModel::startOnCustomPort()
{
    // The field may have changed, or the port been taken, since the button
    // was drawn.
    if (!m_store || !canStartOnCustomPort())
        return false;
    // The dereferences hold because canStartOnCustomPort has just required both a conflict and a
    // parsed port.
    m_store->start(m_conflict->project, *customPort(), m_rememberCustom);
    return true;
}

void PortConflictModel::showInPorts()
{
    CommandBus::shared().postShowPage(QStringLiteral("ports"));
}

std::optional<int> PortConflictModel::customPort(const QString &text)
{
    return userPort(text.trimmed());
}

// Whole units are cut off, not rounded: 119 seconds is "1 min ago", 150 minutes "2 h ago" and 2879
// minutes "1 day ago". A start later than now gives a value below 1 and reads "just now".
QString PortConflictModel::age(const QDateTime &start, const QDateTime &now)
{
    const qint64 minutes = start.secsTo(now) / 60;
    if (minutes < 1)
        return QStringLiteral("just now");
    if (minutes < 60)
        return QStringLiteral("%1 min ago").arg(minutes);
    if (minutes < 1440)
        return QStringLiteral("%1 h ago").arg(minutes / 60);
    const qint64 days = minutes / 1440;
    return QStringLiteral("%1 day%2 ago").arg(days).arg(days >= 2 ? "s" : "");
}
