#include "DesktopOpener.h"

#include "support/FakeApps.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// A file manager on the test's session bus, on a connection of its own so
// that the call really crosses the bus. It records what it was asked to
// show, and with `refuses` answers with an error as a broken one would.
class FakeFileManager : public QDBusVirtualObject
{
public:
    explicit FakeFileManager(bool refuses)
        : m_refuses(refuses)
    {
        m_bus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName));
        m_bus->registerVirtualObject(kPath, this, QDBusConnection::SingleNode);
        m_registered = m_bus->registerService(kService);
    }
    ~FakeFileManager() override
    {
        m_bus->unregisterService(kService);
        m_bus->unregisterObject(kPath);
        m_bus.reset();
        QDBusConnection::disconnectFromBus(kName);
    }

    bool registered() const { return m_registered; }
    QList<QVariantList> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
                              "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "</method></interface>");
    }

    // Runs on the bus's own thread.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kService || message.member() != QLatin1String("ShowItems"))
            return false;
        {
            QMutexLocker lock(&m_mutex);
            QVariantList call{message.signature()};
            call << message.arguments();
            m_calls << call;
        }
        connection.send(m_refuses ? message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                             QStringLiteral("No window could be opened."))
                                  : message.createReply());
        return true;
    }

private:
    static inline const QString kName = QStringLiteral("fake-file-manager");
    bool m_refuses;
    bool m_registered = false;
    std::optional<QDBusConnection> m_bus;
    mutable QMutex m_mutex;
    QList<QVariantList> m_calls;
};

// The desktop's opener with only the final step recorded: what revealing
// falls back to opening.
class FallbackRecorder : public DesktopOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

class DesktopOpenerRunTest : public Sandbox
{
};

class DesktopOpenerTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The machine's own file manager may be one the bus starts on
        // demand; the test must not bring it up.
        const QStringList activatable =
            QDBusConnection::sessionBus().interface()->activatableServiceNames().value();
        if (activatable.contains(kService))
            GTEST_SKIP() << "this session bus would start a real file manager";
    }
};

TEST_F(DesktopOpenerTest, TheFileManagerIsAskedToShowTheFile)
{
    FakeFileManager manager(false);
    ASSERT_TRUE(manager.registered());
    const QString file = writeFile("My Project/index #1.html", "<p>hi</p>");
    FallbackRecorder opener;

    EXPECT_TRUE(opener.revealFile(file));
    ASSERT_TRUE(waitUntil([&] { return !manager.calls().isEmpty(); }));
    const QVariantList call = manager.calls().first();
    EXPECT_EQ(call.value(0).toString(), "ass");
    EXPECT_EQ(call.value(1).toStringList(), QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(call.value(2).toString(), "");
    // The bus keeps the order of what it sends us: once a later call has
    // been answered, the file manager's answer is in, and handling it opens
    // nothing else.
    QDBusConnection::sessionBus().interface()->serviceOwner(kService);
    QCoreApplication::processEvents();
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(DesktopOpenerTest, WithoutAWorkingFileManagerTheFolderIsOpened)
{
    const QString file = writeFile("My Project/index.html", "<p>hi</p>");
    const QUrl folder = QUrl::fromLocalFile(path("My Project"));
    {
        SCOPED_TRACE("no file manager on the bus");
        FallbackRecorder opener;
        EXPECT_TRUE(opener.revealFile(file));
        ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
        EXPECT_EQ(opener.opened, QList<QUrl>{folder});
    }
    {
        SCOPED_TRACE("a file manager whose call fails");
        FakeFileManager manager(true);
        ASSERT_TRUE(manager.registered());
        FallbackRecorder opener;
        EXPECT_TRUE(opener.revealFile(file));
        ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
        EXPECT_EQ(manager.calls().size(), 1);
        EXPECT_EQ(opener.opened, QList<QUrl>{folder});
    }
}

// A session launcher lives in "Session Launchers": its path reaches the
// terminal whole, after the two words that keep the Debian wrappers from
// splitting it.
TEST_F(DesktopOpenerRunTest, AScriptReachesTheTerminalWhole)
{
    FakeApps apps(path("apps"));
    const QString out = path("arguments");
    apps.addProgram("x-terminal-emulator",
                    "#!/bin/sh\nfor a; do printf '[%s]\\n' \"$a\"; done > '" + out.toUtf8() + ".part'\n"
                    "/bin/mv '" + out.toUtf8() + ".part' '" + out.toUtf8() + "'\n");
    const QString script = path("Imlet/Session Launchers/Resume it.command");
    FallbackRecorder opener;
    ASSERT_TRUE(opener.runInTerminal(script));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(out); }));
    EXPECT_EQ(readFile(out), "[-e]\n[/bin/bash]\n[-l]\n[" + script.toUtf8() + "]\n");
}

}
