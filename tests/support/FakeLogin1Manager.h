#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>

#include <memory>

// Plays logind's manager on the test's session bus, on a bus connection of
// its own. Inhibit hands out the writing end of a pipe, as logind hands out
// a descriptor whose closing releases the inhibitor; the fake keeps the
// reading end, which sees the end of the pipe once every copy of the
// writing end is closed, in this process and in any other.
class FakeLogin1Manager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    enum class Answer {
        AtOnce,
        WhenTold, // Inhibit waits for answerInhibit()
    };

    explicit FakeLogin1Manager(Answer answer = Answer::AtOnce);
    ~FakeLogin1Manager() override;

    bool isServing() const { return m_serving; }

    // The arguments of each Inhibit call, joined by "|".
    const QStringList &inhibitCalls() const { return m_inhibitCalls; }

    void answerInhibit();

    // Every copy of the handed-out descriptor is closed.
    bool inhibitorClosed() const;

    void sendPrepareForShutdown(bool starting);
    void sendPrepareForSleep(bool sleeping);

    // Calls Probe from `connection` and waits until the answer is handled
    // there: whatever this fake sent before has then been handled too.
    bool probeFrom(const QDBusConnection &connection);

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode);
    void Probe() {}

private:
    QDBusUnixFileDescriptor handOut();

    Answer m_answer;
    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_connection;
    bool m_serving = false;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    QStringList m_inhibitCalls;
    QList<QDBusMessage> m_heldCalls;
};
