/*
 * Tests service discovery through published names: one instance advertises a name with a port,
 * another resolves it to an address and port. The contract tests run the same steps against the
 * in-process fake and against FileDiscovery, where a shared folder holds one file per name. The
 * remaining tests look at those files directly: their exact text, who may remove them, and what is
 * refused as content or as a name. Answers arrive through a callback, so the tests go through a
 * helper that waits, or wait themselves.
 */
#include "FileDiscovery.h"

#include "support/FakeServiceDiscovery.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

// With FileDiscovery this is also the name of the file in the folder, which the tests below read
// and write directly.
const QString peerID = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString type = QStringLiteral("_imlet._tcp");

// The answer a resolve gives, once it came.
struct Answer {
    // Needed beside the result, because an empty result is also a valid answer: nothing was found.
    bool came = false;
    std::optional<ServiceDiscovery::Found> found;
};

// Starts a resolve and waits for its answer. The callback holds its own share of the answer, so
// one that comes after the wait was given up still writes to live memory. In that case the result
// is empty, but the failed wait marks the test as failed, even where the caller expects nothing to
// be found.
std::shared_ptr<Answer> resolve(ServiceDiscovery &discovery, const QString &name)
{
    auto answer = std::make_shared<Answer>();
    discovery.resolve(name, type, 6000, [answer](std::optional<ServiceDiscovery::Found> found) {
        answer->came = true;
        answer->found = found;
    });
    EXPECT_FALSE(answer->came) << "answers come later, never from inside the call";
    EXPECT_TRUE(waitUntil([&] { return answer->came; }));
    return answer;
}

const ServiceDiscovery::Found loopback(quint16 port)
{
    return {QHostAddress(QHostAddress::LocalHost), port};
}

}

// What the server and client rely on, from the in-process fake and from
// the folder that two processes share alike.
template<typename T>
class DiscoveryContractTest : public ::testing::Test
{
protected:
    // The fake's instances find each other's services through state shared in the process, so it
    // is cleared here or a later test could find this one's. This runs after the test body's own
    // instances are gone.
    void TearDown() override { FakeServiceDiscovery::reset(); }

    // Each call gives a new instance over the same backing, the fixture's folder or the fake's
    // shared state. That is what lets a client find what a server made by the same test published.
    std::unique_ptr<ServiceDiscovery> make()
    {
        if constexpr (std::is_same_v<T, FileDiscovery>)
            return std::make_unique<FileDiscovery>(m_folder.path());
        else
            return std::make_unique<FakeServiceDiscovery>();
    }

    QTemporaryDir m_folder;
};

using Discoveries = ::testing::Types<FileDiscovery, FakeServiceDiscovery>;
// Runs each contract test once per type in the list, so a further kind of discovery needs an entry
// there and a branch in make().
TYPED_TEST_SUITE(DiscoveryContractTest, Discoveries);

TYPED_TEST(DiscoveryContractTest, APublishedServiceIsFoundByAnotherInstanceUntilWithdrawn)
{
    // The this-> is required: the fixture is a template, and its members are not found by their
    // bare names in a typed test.
    const auto server = this->make();
    const auto client = this->make();
    EXPECT_FALSE(resolve(*client, peerID)->found) << "nothing is published yet";

    server->advertise(peerID, type, 47470);
    EXPECT_TRUE(server->isAdvertising());
    EXPECT_EQ(resolve(*client, peerID)->found, loopback(47470));
    EXPECT_FALSE(resolve(*client, QStringLiteral("ffffffffffffffffffffffffffffffff"))->found)
        << "another name finds nothing";

    // A new port replaces the old one.
    server->advertise(peerID, type, 5123);
    EXPECT_EQ(resolve(*client, peerID)->found, loopback(5123));

    server->withdraw();
    EXPECT_FALSE(server->isAdvertising());
    EXPECT_FALSE(resolve(*client, peerID)->found);

    // A publisher that goes away takes its service along.
    auto shortLived = this->make();
    shortLived->advertise(peerID, type, 6000);
    EXPECT_EQ(resolve(*client, peerID)->found, loopback(6000));
    shortLived.reset();
    EXPECT_FALSE(resolve(*client, peerID)->found);
}

class FileDiscoveryTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(m_folder.path()).filePath(name); }
    // Opening for writing truncates, so nothing of a longer earlier content remains, and the file
    // is closed on return. A failed open ends only this helper, not the test that called it.
    void write(const QString &name, const QByteArray &content)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The folder must be declared before the discovery, which takes its path. Destruction runs the
    // other way round, so the discovery can still clean up its file before the folder is deleted.
    QTemporaryDir m_folder;
    FileDiscovery m_discovery {m_folder.path()};
};

TEST_F(FileDiscoveryTest, AnotherProcessReadsAndWritesTheSameFiles)
{
    m_discovery.advertise(peerID, type, 47471);
    QProcess cat;
    cat.start(QStringLiteral("cat"), {path(peerID)});
    ASSERT_TRUE(cat.waitForFinished());
    // The comparison is exact: address, colon and port, with no newline at the end.
    EXPECT_EQ(cat.readAllStandardOutput(), QByteArray("127.0.0.1:47471"));

    // What a shell leaves, with its newline, reads the same.
    const QString other = QStringLiteral("fedcba9876543210fedcba9876543210");
    ASSERT_EQ(QProcess::execute(QStringLiteral("/bin/bash"),
                                {QStringLiteral("-c"), QStringLiteral("echo 127.0.0.1:47472 > '%1'").arg(path(other))}),
              0);
    EXPECT_EQ(resolve(m_discovery, other)->found, loopback(47472));
}

TEST_F(FileDiscoveryTest, WithdrawingLeavesAFileThatAnotherCopyWroteSince)
{
    // Both instances write the same file, so 47480 replaces 47470. The first one's withdrawal must
    // notice that the file is no longer its own, or a restarted program would lose its service
    // when the old copy ends.
    m_discovery.advertise(peerID, type, 47470);
    FileDiscovery restarted(m_folder.path());
    restarted.advertise(peerID, type, 47480);
    m_discovery.withdraw();
    EXPECT_EQ(resolve(m_discovery, peerID)->found, loopback(47480));
}

TEST_F(FileDiscoveryTest, FindsNothingInAFileThatHoldsNoIPv4AddressAndPort)
{
    // The first row shows that the format itself is accepted, so the others fail for their
    // content. 65535 is the highest port; 65536 cut to 16 bits would become 0.
    struct {
        const char *name;
        QByteArray content;
        std::optional<ServiceDiscovery::Found> found;
    } const rows[] = {
        {"as written", "10.0.0.2:47470", ServiceDiscovery::Found {QHostAddress(QStringLiteral("10.0.0.2")), 47470}},
        {"empty", "", std::nullopt},
        {"no port", "127.0.0.1", std::nullopt},
        {"port zero", "127.0.0.1:0", std::nullopt},
        {"port too large", "127.0.0.1:65536", std::nullopt},
        {"a host name", "Studio.local:47470", std::nullopt},
        {"IPv6", "[::1]:47470", std::nullopt},
        {"a short form Qt would also read", "127.1:47470", std::nullopt},
        {"junk after the port", "127.0.0.1:47470x", std::nullopt},
    };
    for (const auto &row : rows) {
        // The same file is rewritten for each row, so a result remembered from an earlier resolve
        // would show up here.
        write(peerID, row.content);
        EXPECT_EQ(resolve(m_discovery, peerID)->found, row.found) << row.name;
    }
}

TEST_F(FileDiscoveryTest, WhatStandsInPlaceOfAFile)
{
    // A link to a file is followed; a pipe must not hang the resolve, nor a
    // folder confuse it.
    write(QStringLiteral("target"), "127.0.0.1:47473");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target")), path(QStringLiteral("linked"))));
    EXPECT_EQ(resolve(m_discovery, QStringLiteral("linked"))->found, loopback(47473));

    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("piped"))).constData(), 0600), 0);
    EXPECT_FALSE(resolve(m_discovery, QStringLiteral("piped"))->found);

    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder")));
    EXPECT_FALSE(resolve(m_discovery, QStringLiteral("folder"))->found);
}

TEST_F(FileDiscoveryTest, NamesThatAreNoPlainFileNamePublishNothing)
{
    write(QStringLiteral("outside"), "127.0.0.1:47474");
    for (const QString &name : {QString(), QStringLiteral(".."), QStringLiteral("../outside"), QStringLiteral(".hidden"),
                                QStringLiteral("a/b")}) {
        m_discovery.advertise(name, type, 47475);
        EXPECT_FALSE(m_discovery.isAdvertising()) << name.toStdString();
    }
    // Hidden entries are listed too, otherwise a file published as ".hidden" would go unnoticed.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList {QStringLiteral("outside")});
    EXPECT_FALSE(resolve(m_discovery, QStringLiteral("../outside"))->found);
}

TEST_F(FileDiscoveryTest, ResolvesAHostNameFromItsFile)
{
    // A host's file holds an address alone, so the answer carries port 0. The newline at the end
    // is accepted here as well.
    write(QStringLiteral("Studio.local"), "192.168.1.5\n");
    auto answer = std::make_shared<Answer>();
    m_discovery.resolveHost(QStringLiteral("Studio.local"), 6000, [answer](auto found) {
        answer->came = true;
        answer->found = found;
    });
    ASSERT_TRUE(waitUntil([&] { return answer->came; }));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(answer->found, (ServiceDiscovery::Found {QHostAddress(QStringLiteral("192.168.1.5")), 0}));
}

TEST(ServiceDiscoveryTest, TheFolderInTheEnvironmentPicksFileDiscovery)
{
    QTemporaryDir folder;
    // The variable has to be set before create() and is removed right after, so that later tests
    // in this process do not pick it up. Advertising comes after the removal, so the instance must
    // have kept the folder by then. A separate reader on the same folder then proves that the
    // service was really published as a file there.
    qputenv("IMLET_DISCOVERY_FOLDER", folder.path().toLocal8Bit());
    const auto discovery = ServiceDiscovery::create();
    qunsetenv("IMLET_DISCOVERY_FOLDER");
    discovery->advertise(peerID, type, 47476);
    FileDiscovery reader(folder.path());
    EXPECT_EQ(resolve(reader, peerID)->found, loopback(47476));
}
