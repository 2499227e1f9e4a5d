#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A stand-in for the invite service on this computer: it keeps every
// request it is sent and answers each with the next scripted answer, or,
// when none is left, as `unscripted` says (a server error when not given).
class StubInviteService : public QObject
{
public:
    struct Answer {
        int status = 0; // 0: never answer
        QByteArray body;
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit StubInviteService(std::function<Answer(const Request &)> unscripted = {});

    QUrl api() const;
    void answer(Answer a) { m_answers.append(a); }
    QList<Request> requests;

private:
    void read(QTcpSocket *socket);

    QTcpServer m_server;
    QList<Answer> m_answers;
    std::function<Answer(const Request &)> m_unscripted;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
