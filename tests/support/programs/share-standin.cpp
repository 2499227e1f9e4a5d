// One computer that shares, for the tests and benchmarks that run two of them
// side by side: the user's profile, the connection store, a sharing server
// whose host has one imlet X, and a sharing client, driven by one command
// per line on stdin and answering one JSON line on stdout for each:
//
//   id                          {"id", "port"}
//   ask-first on|off            {"ok"}
//   discoverable on|off         {"ok", "port"} once the server listens again
//   invite [bare]               {"invite", "ticket"}; "bare" leaves out the addresses
//   join <invite text>          {"state"} or {"error"[, "reason"]}
//   connections                 {"connections": [{"id", "name", "state", "addresses"}]}
//   tickets                     {"tickets": [id]}
//   approve <peer>, share <peer> open|openAndStart, unshare <peer>
//                               {"ok"} once the server has taken the change
//   forget-addresses <peer>     {"ok"}: only DNS-SD can find the peer then
//   list <peer>                 {"items": [{"id", "name", "isRunning", "canStart"}]} or an error
//   check <peer>, open <peer>   {"port", "address"} of X's forwarder or an error
//   stats                       {"open"}: the server's open connections
//   quit                        {"ok"}, then the process ends
//
// X is running from the start and answers every HTTP request with
// "hello-imlet", keeping the connection alive; with --imlet-port the host
// reports that port instead, so a benchmark can put its own server behind X.
// The environment picks the rest: HOME and the XDG folders (the profile, the
// settings and "sharing.json"), IMLET_SHARING_ADDRESSES, IMLET_DISCOVERY_FOLDER.
#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryLocation.h"
#include "ServiceDiscovery.h"
#include "SharingClient.h"
#include "SharingHost.h"
#include "SharingServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QUuid kImlet = QUuid::fromString(QStringLiteral("5A4E0C1D-7B2F-4E3A-9C61-0D8E2F4B6A13"));

void say(const QJsonObject &answer)
{
    const QByteArray line = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonObject errorAnswer(const SharingError &error)
{
    static const char *const kinds[] = {"refused", "unreachable", "notPaired", "failed"};
    QJsonObject answer{{QStringLiteral("error"), QLatin1String(kinds[int(error.kind)])}};
    if (error.reason)
        answer.insert(QStringLiteral("reason"), rawValue(*error.reason));
    return answer;
}

QString problemName(InviteProblem problem)
{
    static const char *const names[] = {"notAnInvite", "isMine", "tooOld", "gone", "offline"};
    return QLatin1String(names[int(problem)]);
}

QJsonValue portValue(std::optional<quint16> port)
{
    return port ? QJsonValue(int(*port)) : QJsonValue();
}

// A tiny web server standing in for the imlet's own: every request gets
// "hello-imlet", on the same connection until the client closes it.
class HelloServer : public QTcpServer
{
public:
    HelloServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto pending = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, pending] { answer(socket, *pending); });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }

private:
    static void answer(QTcpSocket *socket, QByteArray &pending)
    {
        pending += socket->readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const bool closes = pending.left(end).toLower().contains("connection: close");
            pending.remove(0, end + 4);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 11\r\n\r\nhello-imlet");
            if (closes) {
                socket->disconnectFromHost();
                return;
            }
        }
    }
};

// The owner's registry as the server sees it: only X, a running start
// script whose port is the stand-in web server's (or the one given).
class OneImletHost : public SharingHost
{
public:
    explicit OneImletHost(std::optional<quint16> port)
        : m_port(port)
    {
        if (!m_port)
            m_port = m_web.serverPort();
    }

    std::optional<SharedImletInfo> sharedInfo(const QUuid &imlet) override
    {
        if (imlet != kImlet)
            return std::nullopt;
        SharedImletInfo info;
        info.id = kImlet;
        info.name = QStringLiteral("X");
        info.summary = QStringLiteral("Says hello.");
        info.kind = QStringLiteral("App");
        info.isRunning = true;
        return info;
    }
    std::optional<int> runningPort(const QUuid &imlet) override
    {
        return imlet == kImlet ? std::optional<int>(*m_port) : std::nullopt;
    }
    bool canStart(const QUuid &imlet) override { return imlet == kImlet; }
    void start(const QUuid &, const QString &) override {}
    void noteVisit(const QUuid &, const QString &) override {}
    void receiveFeedback(const QUuid &, const QString &, const QString &, const std::optional<QByteArray> &) override {}

private:
    HelloServer m_web;
    std::optional<quint16> m_port;
};

class StandIn : public QObject
{
public:
    StandIn(ProfileStore &profile, const QString &folder, quint16 port, std::optional<quint16> imletPort)
        : m_profile(profile)
        , m_store(ConnectionStore::Profile::of(profile), folder)
        , m_discovery(ServiceDiscovery::create())
        , m_host(imletPort)
        , m_server(m_store, profile, &m_host, port, m_discovery.get(), &Defaults::shared())
        , m_client(m_store, profile, m_discovery.get())
        , m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        // The center's part: a change of who may reach what gives the
        // server new keys, and it drops what is no longer allowed.
        connect(&m_store, &ConnectionStore::accessChanged, this, [this] { restart(); });
        connect(&m_input, &QSocketNotifier::activated, this, &StandIn::readInput);
    }

    void start()
    {
        restart([this] { say({{QStringLiteral("ready"), true}, {QStringLiteral("port"), portValue(m_server.port())}}); });
    }

private:
    void restart(std::function<void()> then = {})
    {
        m_server.setAdvertises(m_profile.isDiscoverable());
        m_server.restart(std::move(then));
    }

    void readInput()
    {
        char chunk[65536];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            // Whoever drove this process is gone: so is the computer.
            m_input.setEnabled(false);
            m_server.stop();
            QCoreApplication::quit();
            return;
        }
        m_pending.append(chunk, n);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
            m_pending.remove(0, end + 1);
            if (!line.isEmpty())
                run(line);
        }
    }

    void run(const QString &line)
    {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString command = line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString peer = words.value(0);

        if (command == QLatin1String("id")) {
            say({{QStringLiteral("id"), m_profile.id()}, {QStringLiteral("port"), portValue(m_server.port())}});
        } else if (command == QLatin1String("ask-first")) {
            m_profile.setAsksOnFirstConnection(rest == QLatin1String("on"));
            say({{QStringLiteral("ok"), true}});
        } else if (command == QLatin1String("discoverable")) {
            m_profile.setDiscoverable(rest == QLatin1String("on"));
            restart([this] { say({{QStringLiteral("ok"), true}, {QStringLiteral("port"), portValue(m_server.port())}}); });
        } else if (command == QLatin1String("invite")) {
            invite(rest == QLatin1String("bare"));
        } else if (command == QLatin1String("join")) {
            join(rest);
        } else if (command == QLatin1String("connections")) {
            QJsonArray list;
            for (const Connection &c : m_store.connections())
                list.append(QJsonObject{{QStringLiteral("id"), c.id},
                                        {QStringLiteral("name"), c.name},
                                        {QStringLiteral("state"), rawValue(c.state)},
                                        {QStringLiteral("addresses"), QJsonArray::fromStringList(c.addresses)}});
            say({{QStringLiteral("connections"), list}});
        } else if (command == QLatin1String("tickets")) {
            QJsonArray list;
            for (const PairingTicket &t : m_store.liveTickets())
                list.append(t.id);
            say({{QStringLiteral("tickets"), list}});
        } else if (command == QLatin1String("approve")) {
            m_store.approve(peer);
            restart([] { say({{QStringLiteral("ok"), true}}); });
        } else if (command == QLatin1String("share")) {
            const auto permission = SharePermissions::fromRawValue(words.value(1));
            if (!permission)
                return say({{QStringLiteral("error"), QStringLiteral("no such permission")}});
            m_store.setPermission(*permission, kImlet, peer);
            restart([] { say({{QStringLiteral("ok"), true}}); });
        } else if (command == QLatin1String("unshare")) {
            m_store.unshare(kImlet, peer);
            restart([] { say({{QStringLiteral("ok"), true}}); });
        } else if (command == QLatin1String("forget-addresses")) {
            std::optional<Connection> c = m_store.connection(peer);
            if (!c)
                return say({{QStringLiteral("error"), QStringLiteral("no such connection")}});
            c->addresses.clear();
            m_store.upsert(*c);
            m_store.save(false);
            say({{QStringLiteral("ok"), true}});
        } else if (command == QLatin1String("list")) {
            list(peer);
        } else if (command == QLatin1String("check") || command == QLatin1String("open")) {
            open(peer);
        } else if (command == QLatin1String("stats")) {
            say({{QStringLiteral("open"), m_server.openConnectionCount()}});
        } else if (command == QLatin1String("quit")) {
            m_server.stop();
            m_client.stop();
            say({{QStringLiteral("ok"), true}});
            QCoreApplication::quit();
        } else {
            say({{QStringLiteral("error"), QStringLiteral("unknown command")}});
        }
    }

    void invite(bool bare)
    {
        // As the center does it: the ticket first, then the server listens
        // with its key, and only then are the addresses known.
        const auto made = std::make_shared<ProfileInvite>(m_store.makeInvite(std::nullopt, {}));
        restart([this, made, bare] {
            if (!bare)
                made->addresses = m_server.addresses();
            say({{QStringLiteral("invite"), made->link()}, {QStringLiteral("ticket"), made->ticketID.value_or(QString())}});
        });
    }

    void join(const QString &text)
    {
        const auto parsed = m_store.parseInvite(text);
        if (const auto *problem = std::get_if<InviteProblem>(&parsed))
            return say({{QStringLiteral("error"), QStringLiteral("invite")}, {QStringLiteral("problem"), problemName(*problem)}});
        const ProfileInvite invite = std::get<ProfileInvite>(parsed);
        m_store.accept(invite);
        const QString inviter = invite.peerID();
        QPointer<StandIn> self(this);
        m_client.join(invite, [self, inviter](SharingResult<Connection::State> result) {
            if (!self)
                return;
            if (const auto *error = std::get_if<SharingError>(&result))
                return say(errorAnswer(*error));
            const Connection::State state = std::get<Connection::State>(result);
            if (state == Connection::State::connected)
                self->m_store.noteSeen(inviter, ConnectionStore::Contact::iReachedThem);
            say({{QStringLiteral("state"), rawValue(state)}});
        });
    }

    void list(const QString &peer)
    {
        const std::optional<Connection> c = m_store.connection(peer);
        if (!c)
            return say({{QStringLiteral("error"), QStringLiteral("notPaired")}});
        m_client.refresh(*c, [](const QList<SharedImletInfo> &) {},
                         [](SharingResult<QList<SharedImletInfo>> result) {
                             if (const auto *error = std::get_if<SharingError>(&result))
                                 return say(errorAnswer(*error));
                             QJsonArray items;
                             for (const SharedImletInfo &item : std::get<QList<SharedImletInfo>>(result))
                                 items.append(QJsonObject{{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces).toUpper()},
                                                          {QStringLiteral("name"), item.name},
                                                          {QStringLiteral("isRunning"), item.isRunning},
                                                          {QStringLiteral("canStart"), item.canStart}});
                             say({{QStringLiteral("items"), items}});
                         });
    }

    void open(const QString &peer)
    {
        const QList<ReceivedImlet> received = m_store.received(peer);
        const auto x = std::find_if(received.begin(), received.end(),
                                    [](const ReceivedImlet &r) { return r.info.id == kImlet; });
        if (x == received.end())
            return say({{QStringLiteral("error"), QStringLiteral("not received")}});
        const QString id = x->id();
        m_client.open(*x, [id](SharingResult<quint16> result) {
            if (const auto *error = std::get_if<SharingError>(&result))
                return say(errorAnswer(*error));
            const quint16 port = std::get<quint16>(result);
            say({{QStringLiteral("port"), int(port)}, {QStringLiteral("address"), SharingClient::browserAddress(id, port)}});
        });
    }

    ProfileStore &m_profile;
    ConnectionStore m_store;
    std::unique_ptr<ServiceDiscovery> m_discovery;
    OneImletHost m_host;
    SharingServer m_server;
    SharingClient m_client;
    QSocketNotifier m_input;
    QByteArray m_pending;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("port"), QStringLiteral("Port to listen on (0: any)."), QStringLiteral("port"),
                        QString::number(SharingTLS::defaultPort)},
                       {QStringLiteral("name"), QStringLiteral("The user's name."), QStringLiteral("name"),
                        QStringLiteral("Someone")},
                       {QStringLiteral("imlet-port"), QStringLiteral("Port X reports as running on."),
                        QStringLiteral("port")}});
    parser.process(app);

    // Each stand-in is a computer of its own, so its identity lives in its
    // own home; the session's keyring would be shared by both.
    Defaults::shared().setValue(RecordedIdentityKeyStorage::settingKey(), RecordedIdentityKeyStorage::fileValue());
    ProfileStore &profile = ProfileStore::shared();
    if (!profile.loadKeys()) {
        say({{QStringLiteral("error"), QStringLiteral("no keys")}, {QStringLiteral("notice"), profile.keysNotice()}});
        return 1;
    }
    const QString name = parser.value(QStringLiteral("name"));
    profile.setName(name);
    profile.setMacName(name + QStringLiteral("'s computer"));

    std::optional<quint16> imletPort;
    if (parser.isSet(QStringLiteral("imlet-port")))
        imletPort = quint16(parser.value(QStringLiteral("imlet-port")).toUInt());
    const QString folder = QFileInfo(RegistryLocation::registryFilePath()).absolutePath();
    StandIn standIn(profile, folder, quint16(parser.value(QStringLiteral("port")).toUInt()), imletPort);
    standIn.start();
    return app.exec();
}
