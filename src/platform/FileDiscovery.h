#pragma once

#include "ServiceDiscovery.h"

// Discovery through a folder instead of the network, for copies of Imlet on
// one machine (tests, a second instance): a published service is a file
// named after the service's name holding "127.0.0.1:<port>", and resolving
// reads that file. A file that is missing, unreadable or holds anything but
// an IPv4 address and a port finds nothing at once, without waiting for the
// time given: the file is written before its publisher listens for peers, so
// waiting would only delay the answer for a peer that is not there.
//
// A ".local" host resolves from a file named after the host name holding
// its IPv4 address, if anything put one there.
//
// Publishing over a file of the same name replaces it: a file can outlive
// the process that wrote it, and a name that could never be taken again
// would keep a restarted copy unreachable.
class FileDiscovery : public ServiceDiscovery
{
    Q_OBJECT

public:
    explicit FileDiscovery(const QString &folder, QObject *parent = nullptr);
    ~FileDiscovery() override;

    void advertise(const QString &name, const QString &type, quint16 port) override;
    void withdraw() override;
    bool isAdvertising() const override;
    void resolve(const QString &name, const QString &type, int timeoutMs, Done done) override;
    void resolveHost(const QString &hostName, int timeoutMs, Done done) override;

private:
    // The file of `name`, or empty for a name that is no plain file name.
    QString pathOf(const QString &name) const;
    void answer(Done done, std::optional<Found> found);

    QString m_folder;
    QString m_published; // the file this object wrote, while it stands
    QByteArray m_content;
};
