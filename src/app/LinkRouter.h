#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

// Turns the arguments of a launch, or of a launch handed over by a second
// copy, into what they ask for. Links of Imlet's own scheme are the only ones
// that mean anything: "imlet://start/<id>" starts an imlet and
// "imlet://open/<id>" shows it (the links of app-menu launchers and of the
// command line); "imlet://connect/…" is an invite for the sharing code. A
// connect link that arrives before sharing exists is kept until then; only
// the newest one is kept. Every other argument is passed over.
class LinkRouter : public QObject
{
    Q_OBJECT

public:
    struct Link {
        enum class Kind {
            None,       // not a link of ours
            Start,
            Open,
            Unreadable, // a start or open link whose last component is no id
            Connect,
        };
        Kind kind = Kind::None;
        QUuid id;
        QString text;
    };

    explicit LinkRouter(QObject *parent = nullptr);

    // How one argument reads. Scheme and host are compared exactly, as
    // written; the id is the last path component, an id of 36 characters in
    // either case.
    static Link parse(const QString &argument);
    // Whether a launch was started as a login item.
    static bool isAutostart(const QStringList &arguments);

    // The arguments of this process's own launch (without the program).
    void openArguments(const QStringList &arguments);
    // The arguments a second launch handed over: links are routed as above;
    // a launch with no link and no "--autostart" asks to bring Imlet back.
    void receiveHandOff(const QStringList &arguments);

    // From now on connect links go straight out; a kept one goes out now.
    void setSharingAvailable();
    bool sharingAvailable() const { return m_sharingAvailable; }
    QString keptConnectLink() const { return m_keptConnectLink; }

signals:
    void startRequested(const QUuid &id);
    void openRequested(const QUuid &id);
    // A start or open link without a readable id: the launcher that made it
    // is out of date, which the user should hear about.
    void unreadableLinkReceived(const QString &link);
    // The link as it was written.
    void connectLinkReceived(const QString &link);
    void reopenRequested();

private:
    void route(const Link &link);

    bool m_sharingAvailable = false;
    QString m_keptConnectLink;
};
