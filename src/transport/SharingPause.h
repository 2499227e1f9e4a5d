#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class Defaults;

// The maker's switch that pauses sharing for every user, taken from the
// signed update feed and kept in the defaults ("sharingPaused"), so a pause
// outlives a restart until a loaded feed lifts it. While paused the center
// stops the server and client and refuses what would reach another computer.
class SharingPause : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY messageChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY messageChanged)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    static constexpr char defaultsKey[] = "sharingPaused";

    explicit SharingPause(Defaults &defaults, QObject *parent = nullptr);
    static SharingPause &shared();

    static QString title();
    static QString reassurance();

    // Absent: sharing runs; present, even empty: paused, with the maker's words.
    std::optional<QString> message() const { return m_message; }
    bool isPaused() const { return m_message.has_value(); }
    QString bannerText() const;
    // Publishes and stores only a change.
    void setMessage(const std::optional<QString> &message);

    // The message a feed item's properties carry, or nothing.
    static std::optional<QString> messageFromFeedItem(const QVariantMap &properties);

signals:
    void messageChanged();

private:
    Defaults &m_defaults;
    std::optional<QString> m_message;
};
