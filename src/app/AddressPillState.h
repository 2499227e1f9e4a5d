#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>

// What an address pill shows and does: it copies its text, says "Copied"
// for a moment afterwards, and offers in its menu the copy again and, when
// it has a link to hand on, "Send Link…".
class AddressPillState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString systemImage READ systemImage WRITE setSystemImage NOTIFY changed)
    Q_PROPERTY(QString copyText READ copyText WRITE setCopyText NOTIFY changed)
    Q_PROPERTY(QString copyMenuTitle READ copyMenuTitle WRITE setCopyMenuTitle NOTIFY changed)
    // The link "Send Link…" hands on; empty when there is none.
    Q_PROPERTY(QString sharedItem READ sharedItem WRITE setSharedItem NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString shownTitle READ shownTitle NOTIFY copiedChanged)
    Q_PROPERTY(QString shownSymbol READ shownSymbol NOTIFY copiedChanged)
    // The menu's items, in order, each {title, symbol, action} with the
    // action "copy" or "share" for trigger().
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY changed)

public:
    // How long "Copied" stays after a copy.
    static constexpr std::chrono::milliseconds copiedFor{1300};

    explicit AddressPillState(QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString systemImage() const { return m_systemImage; }
    void setSystemImage(const QString &symbol);
    QString copyText() const { return m_copyText; }
    void setCopyText(const QString &text);
    QString copyMenuTitle() const { return m_copyMenuTitle; }
    void setCopyMenuTitle(const QString &title);
    QString sharedItem() const { return m_sharedItem; }
    void setSharedItem(const QString &link);
    bool copied() const { return m_copied; }
    QString shownTitle() const;
    QString shownSymbol() const;
    QVariantList menuItems() const;

    // Puts the copy text on the clipboard and shows "Copied" until
    // `copiedFor` after this copy. An earlier copy's end is not put off, so
    // two copies in quick succession show "Copied" only until the first
    // one's time is up.
    Q_INVOKABLE void copy();
    // Opens an e-mail draft with the shared link; nothing without one.
    Q_INVOKABLE void share();
    // Carries out a menu item's action.
    Q_INVOKABLE void trigger(const QString &action);

    // Calls `then` once, `delay` from now, on this object's thread. Tests
    // put in their own, so that they decide when the time is up.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> then)>;
    void setScheduler(Scheduler scheduler);

signals:
    void changed();
    void copiedChanged();

private:
    void setCopied(bool copied);
    template<typename T>
    void assign(T &field, const T &value);

    QString m_title;
    QString m_systemImage;
    QString m_copyText;
    QString m_copyMenuTitle;
    QString m_sharedItem;
    bool m_copied = false;
    Scheduler m_scheduler;
};
