// The whole application, launched as the program launches it (offscreen),
// with a line on stdin for each thing a view would do with its sharing
// center, and one JSON line on stdout for each:
//
//   id                    {"id", "port", "bus"}: the profile, the sharing port, the session bus
//   name <text>           {"ok"}: the profile's name
//   computer <text>       {"ok"}: the profile's computer name
//   ask-first on|off      {"ok"}
//   invite                {"link"}: the general invite's link text
//   prompt                {"prompt": false} or {"prompt": true, "name", "peer", "step"}
//   connect               {"ok"}: connects with the prompt, once its join has an answer
//   connections           {"connections": [{"id", "name", "state"}]}
//   approve <peer>        {"ok"}
//   check <peer>          {"online"} once the check has an answer
//   notices               {"notices": [text]}: every notice the registry showed, oldest first
//   start <imlet>         {"ok"} once the imlet's run listens
//   share <peer> <imlet> open|openAndStart|none
//                         {"ok"} once the server listens again
//   unshare <peer> <imlet>, remove <peer>
//                         {"ok"}
//   run <imlet>           {"known", "state", "ports", "output"}: the imlet's run as the store sees it
//   notifications         {"notifications": ["<summary>|<body>"]}: what the
//                         desktop's notification service was asked to show
//   opened <peer> <imlet> {"opened"}: whether the store noted the peer opening it
//   stats                 {"open"}: the connections the server holds open
//   received              {"received": [{"id", "imlet", "name", "state"}]}
//   open <imlet>          opens what <imlet>'s owner shares with me, as its
//                         button does: {"opened"} once the desktop was asked,
//                         or {"lost": reason}
//   feedback-switch on|off
//                         {"ok"}: the switch that lets this computer take feedback
//   accept-feedback <imlet>
//                         {"ok"} once the server listens again: <imlet> takes feedback
//   feedback <imlet> <JSON text>
//                         writes to <imlet>'s owner as the feedback sheet does,
//                         once its picture of the page is taken or given up:
//                         {"closed": true, "picture": [w, h], "folder", "folderLeft"}
//                         when it went through, else {"problem"}; the page is
//                         pictured by reading it through the forwarder and, when
//                         it answers, giving an 1800 × 1200 PNG
//   quit                  {"ok"}, then the process ends
//
// The environment picks the rest: HOME and the XDG folders, the session bus,
// IMLET_SHARING_ADDRESSES and IMLET_DISCOVERY_FOLDER.
#include "AppDelegate.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "FeedbackSheetModel.h"
#include "PageSnapshotter.h"
#include "PreviewStore.h"
#include "ProfileStore.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "RunState.h"
#include "SharingCenter.h"
#include "SharingServer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(ImletPlugin)

namespace {

void say(const QJsonObject &answer)
{
    const QByteArray line = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void sayError(const QString &what)
{
    say({{QStringLiteral("error"), what}});
}

const char *stepName(SharingCenter::InviteStep::Kind kind)
{
    using Kind = SharingCenter::InviteStep::Kind;
    switch (kind) {
    case Kind::stopped: return "stopped";
    case Kind::invited: return "invited";
    case Kind::connecting: return "connecting";
    case Kind::waiting: return "waiting";
    case Kind::ready: return "ready";
    case Kind::connected: return "connected";
    case Kind::unreachable: return "unreachable";
    case Kind::gone: return "gone";
    }
    return "?";
}

const char *reasonName(SharingCenter::LostAccess::Reason reason)
{
    using Reason = SharingCenter::LostAccess::Reason;
    switch (reason) {
    case Reason::removed: return "removed";
    case Reason::unshared: return "unshared";
    case Reason::unreachable: return "unreachable";
    case Reason::notRunning: return "notRunning";
    case Reason::waiting: return "waiting";
    case Reason::paused: return "paused";
    }
    return "?";
}

// The desktop's notification service, on a bus connection of its own so that
// the application's calls really cross the session bus. It keeps what it was
// asked to show.
class NotificationsStandIn : public QDBusVirtualObject
{
public:
    NotificationsStandIn()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notifications-stand-in")))
    {
        m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                    QDBusConnection::SingleNode);
        m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    QStringList shown() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

    QString introspect(const QString &) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "</interface>");
    }

    // Runs on the bus's own thread.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications"))
            return false;
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(QStringList{QStringLiteral("body"), QStringLiteral("actions")})));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification")) {
            connection.send(message.createReply());
            return true;
        }
        if (message.member() != QLatin1String("Notify"))
            return false;
        const QVariantList args = message.arguments();
        QMutexLocker lock(&m_mutex);
        if (args.size() == 8)
            m_shown << args[3].toString() + u'|' + args[4].toString();
        connection.send(message.createReply(QVariant::fromValue(uint(m_shown.size()))));
        return true;
    }

private:
    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    QStringList m_shown;
};

// The page as a headless browser would picture it: the page is read through
// the address given, and only a page that answers is pictured, as an
// 1800 × 1200 PNG.
class ReadingSnapshotter : public PageSnapshotter
{
public:
    void snapshot(const PageShot &shot, QObject *context,
                  std::function<void(std::optional<QByteArray> png)> done) override
    {
        // The forwarder listens on loopback under a name of its own, which
        // the browser resolves by itself.
        auto *socket = new QTcpSocket;
        const QPointer<QObject> alive(context);
        auto body = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket, shot] {
            socket->write("GET " + shot.url.path().toUtf8() + " HTTP/1.0\r\nHost: " + shot.url.host().toUtf8()
                          + "\r\n\r\n");
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] { body->append(socket->readAll()); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, body, alive, done] {
            socket->deleteLater();
            if (!alive)
                return;
            if (!body->contains("hello-imlet")) {
                done(std::nullopt);
                return;
            }
            QImage page(1800, 1200, QImage::Format_RGB32);
            page.fill(QColor(0xf4, 0xf1, 0xea));
            QPainter(&page).fillRect(QRect(150, 150, 900, 600), QColor(0x2f, 0x6f, 0xd6));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "png").write(page);
            done(png);
        });
        socket->connectToHost(QHostAddress::LocalHost, quint16(shot.url.port()));
    }
};

// Lines the desktop stand-in has been asked to open so far.
int openedLines()
{
    QFile log(qEnvironmentVariable("IMLET_TEST_OPENED_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(log.readAll().count('\n'));
}

// Runs `then` once `done` holds, looking again on every turn of the loop.
void whenDone(std::function<bool()> done, std::function<void()> then)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, done = std::move(done), then = std::move(then)] {
        if (!done())
            return;
        timer->deleteLater();
        then();
    });
    timer->start();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Imlet"));
    QApplication::setOrganizationName(QStringLiteral("Imlet"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The identity in a file: each driver's session bus has no keyring.
    Defaults::shared().setValue(QStringLiteral("identity.storage"), QStringLiteral("file"));

    NotificationsStandIn notifications;
    AppDelegate delegate;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (const auto status = delegate.claimInstance(arguments))
        return *status;
    if (!delegate.didFinishLaunching(arguments))
        return 1;
    RegistryStore *store = delegate.store();
    // Previews would photograph every live run in a headless browser; the
    // sharing under test needs none.
    store->setPreviewsEnabled(false);
    SharingCenter *center = store->sharing();
    if (!center) {
        std::fprintf(stderr, "center-driver: the application made no sharing center\n");
        return 1;
    }

    // Pictures of pages for the feedback sheet; the application's own would
    // start a browser.
    PreviewStore pagePictures(std::make_shared<ReadingSnapshotter>(), [] { return true; });

    // Notices fade; the driver keeps every one for the test to read.
    QStringList notices;
    QObject::connect(store, &RegistryStore::noticeChanged, [&] {
        if (!store->notice().isEmpty())
            notices << store->notice();
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QString command = line.section(u' ', 0, 0);
            const QString rest = line.section(u' ', 1);
            if (command == QLatin1String("id")) {
                const auto port = center->server().port();
                say({{QStringLiteral("id"), ProfileStore::shared().id()},
                     {QStringLiteral("port"), port ? int(*port) : 0},
                     {QStringLiteral("bus"), qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")}});
            } else if (command == QLatin1String("name")) {
                ProfileStore::shared().setName(rest);
                say({{QStringLiteral("ok"), true}});
            } else if (command == QLatin1String("computer")) {
                ProfileStore::shared().setMacName(rest);
                say({{QStringLiteral("ok"), true}});
            } else if (command == QLatin1String("feedback-switch")) {
                ConnectionStore::setFeedbackFeatureFlag(rest == QLatin1String("on"));
                say({{QStringLiteral("ok"), true}});
            } else if (command == QLatin1String("accept-feedback")) {
                center->setAcceptsFeedback(true, QUuid(rest));
                whenDone([center] { return center->server().port().has_value(); },
                         [] { say({{QStringLiteral("ok"), true}}); });
            } else if (command == QLatin1String("feedback")) {
                const QUuid id(rest.section(u' ', 0, 0));
                const QJsonArray text =
                    QJsonDocument::fromJson("[" + rest.section(u' ', 1).toUtf8() + "]").array();
                std::optional<ReceivedImlet> found;
                for (const ReceivedImlet &item : center->connections()->received())
                    if (item.info.id == id)
                        found = item;
                if (!found || text.size() != 1) {
                    sayError(QStringLiteral("unknown"));
                    continue;
                }
                auto *sheet = new FeedbackSheetModel;
                sheet->setCenter(center);
                sheet->setReceivedID(found->id());
                sheet->setPreviews(&pagePictures);
                const QString note = text.first().toString();
                auto folder = std::make_shared<QString>();
                QObject::connect(sheet, &FeedbackSheetModel::done, sheet, [sheet, folder] {
                    say({{QStringLiteral("closed"), true},
                         {QStringLiteral("picture"),
                          QJsonArray{sheet->picture().width(), sheet->picture().height()}},
                         {QStringLiteral("folder"), *folder},
                         {QStringLiteral("folderLeft"), !folder->isEmpty() && QFileInfo::exists(*folder)}});
                    sheet->deleteLater();
                });
                QObject::connect(sheet, &FeedbackSheetModel::problemChanged, sheet, [sheet] {
                    if (sheet->problem().isEmpty())
                        return;
                    say({{QStringLiteral("problem"), sheet->problem()}});
                    sheet->deleteLater();
                });
                sheet->begin();
                whenDone([sheet, folder] {
                    if (folder->isEmpty())
                        *folder = sheet->captureFolder();
                    return !sheet->takingPicture();
                },
                         [sheet, note] {
                             sheet->setNote(note);
                             sheet->send();
                         });
            } else if (command == QLatin1String("ask-first")) {
                ProfileStore::shared().setAsksOnFirstConnection(rest == QLatin1String("on"));
                say({{QStringLiteral("ok"), true}});
            } else if (command == QLatin1String("invite")) {
                center->invite(std::nullopt, [](const QString &link) { say({{QStringLiteral("link"), link}}); });
            } else if (command == QLatin1String("prompt")) {
                const std::optional<ProfileInvite> prompt = center->prompt();
                if (!prompt) {
                    say({{QStringLiteral("prompt"), false}});
                    continue;
                }
                say({{QStringLiteral("prompt"), true},
                     {QStringLiteral("name"), prompt->name},
                     {QStringLiteral("peer"), prompt->peerID()},
                     {QStringLiteral("step"), QLatin1String(stepName(center->inviteStep(*prompt).kind))}});
            } else if (command == QLatin1String("connect")) {
                const std::optional<ProfileInvite> prompt = center->prompt();
                if (!prompt) {
                    sayError(QStringLiteral("no prompt"));
                    continue;
                }
                center->connect(*prompt);
                const QString peer = prompt->peerID();
                whenDone([center, peer] { return !center->busy().contains(peer); },
                         [] { say({{QStringLiteral("ok"), true}}); });
            } else if (command == QLatin1String("connections")) {
                QJsonArray people;
                for (const Connection &person : center->connections()->connections())
                    people.append(QJsonObject{{QStringLiteral("id"), person.id},
                                              {QStringLiteral("name"), person.name},
                                              {QStringLiteral("state"), rawValue(person.state)}});
                say({{QStringLiteral("connections"), people}});
            } else if (command == QLatin1String("approve")) {
                const std::optional<Connection> person = center->connections()->connection(rest);
                if (!person) {
                    sayError(QStringLiteral("unknown"));
                    continue;
                }
                center->approve(*person);
                say({{QStringLiteral("ok"), true}});
            } else if (command == QLatin1String("check")) {
                center->check(rest);
                whenDone([center, rest] { return !center->busy().contains(rest); },
                         [center, rest] { say({{QStringLiteral("online"), center->online().contains(rest)}}); });
            } else if (command == QLatin1String("notices")) {
                say({{QStringLiteral("notices"), QJsonArray::fromStringList(notices)}});
            } else if (command == QLatin1String("start")) {
                const QUuid id(rest);
                const std::optional<ProjectRecord> record = store->record(id);
                if (!record) {
                    sayError(QStringLiteral("unknown"));
                    continue;
                }
                store->open(*record, false);
                whenDone(
                    [store, id] {
                        const ManagedRun *run = store->run(id);
                        return store->runState(id) == RunState::live && run && !run->listeningPorts().isEmpty();
                    },
                    [] { say({{QStringLiteral("ok"), true}}); });
            } else if (command == QLatin1String("share")) {
                const QStringList words = rest.split(u' ');
                const std::optional<Connection> person = center->connections()->connection(words.value(0));
                if (!person || words.size() != 3) {
                    sayError(QStringLiteral("unknown"));
                    continue;
                }
                std::optional<SharePermission> permission;
                if (words[2] == QLatin1String("open"))
                    permission = SharePermission::open;
                else if (words[2] == QLatin1String("openAndStart"))
                    permission = SharePermission::openAndStart;
                center->setPermission(QUuid(words[1]), *person, permission);
                whenDone([center] { return center->server().port().has_value(); },
                         [] { say({{QStringLiteral("ok"), true}}); });
            } else if (command == QLatin1String("unshare")) {
                const QStringList words = rest.split(u' ');
                const std::optional<Connection> person = center->connections()->connection(words.value(0));
                if (!person) {
                    sayError(QStringLiteral("unknown"));
                    continue;
                }
                center->stop(QUuid(words.value(1)), *person);
                say({{QStringLiteral("ok"), true}});
            } else if (command == QLatin1String("remove")) {
                const std::optional<Connection> person = center->connections()->connection(rest);
                if (!person) {
                    sayError(QStringLiteral("unknown"));
                    continue;
                }
                center->remove(*person);
                say({{QStringLiteral("ok"), true}});
            } else if (command == QLatin1String("run")) {
                const QUuid id(rest);
                const ManagedRun *run = store->run(id);
                QJsonArray ports;
                if (run)
                    for (int port : run->listeningPorts())
                        ports.append(port);
                say({{QStringLiteral("known"), store->record(id).has_value()},
                     {QStringLiteral("state"), int(store->runState(id))},
                     {QStringLiteral("ports"), ports},
                     {QStringLiteral("output"), run ? run->output() : QString()}});
            } else if (command == QLatin1String("notifications")) {
                say({{QStringLiteral("notifications"), QJsonArray::fromStringList(notifications.shown())}});
            } else if (command == QLatin1String("opened")) {
                say({{QStringLiteral("opened"),
                      center->connections()->openedDate(QUuid(rest.section(u' ', 1)), rest.section(u' ', 0, 0)).has_value()}});
            } else if (command == QLatin1String("stats")) {
                say({{QStringLiteral("open"), center->server().openConnectionCount()}});
            } else if (command == QLatin1String("received")) {
                QJsonArray items;
                for (const ReceivedImlet &item : center->connections()->received())
                    items.append(QJsonObject{{QStringLiteral("id"), item.id()},
                                             {QStringLiteral("imlet"), item.info.id.toString(QUuid::WithoutBraces)},
                                             {QStringLiteral("name"), item.info.name},
                                             {QStringLiteral("state"), rawValue(item.state)}});
                say({{QStringLiteral("received"), items}});
            } else if (command == QLatin1String("open")) {
                const QUuid id(rest);
                std::optional<ReceivedImlet> found;
                for (const ReceivedImlet &item : center->connections()->received())
                    if (item.info.id == id)
                        found = item;
                if (!found) {
                    sayError(QStringLiteral("unknown"));
                    continue;
                }
                center->clearLostAccess();
                const int before = openedLines();
                center->openReceived(*found);
                whenDone([center, before] { return center->lostAccess() || openedLines() > before; },
                         [center] {
                             if (const auto lost = center->lostAccess())
                                 say({{QStringLiteral("lost"), QLatin1String(reasonName(lost->reason))}});
                             else
                                 say({{QStringLiteral("opened"), true}});
                         });
            } else if (command == QLatin1String("quit")) {
                say({{QStringLiteral("ok"), true}});
                QCoreApplication::exit(0);
            } else {
                sayError(QStringLiteral("unknown command"));
            }
        }
    });
    return app.exec();
}
