#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// A web address as a pill shows it: the host without "www.", and "/…" when
// the address goes deeper than the site's front page. An address without a
// host shows its whole text.
QString linkDisplayText(const QUrl &url);

// `text` cut to `limit` characters (grapheme clusters) by putting "…" in
// its middle; a text that already fits comes back unchanged. The front keeps
// the one character more when the halves differ.
QString middleTruncated(const QString &text, int limit);

// The texts of the page's controls, for views.
class ControlText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The text of an address as typed; one that does not parse shows as
    // it is.
    Q_INVOKABLE static QString linkDisplayText(const QString &address);
    Q_INVOKABLE static QString middleTruncated(const QString &text, int limit);
    // The tooltip of a split button's main part: its help, and when it
    // shows only its icon, the title before that help.
    Q_INVOKABLE static QString splitButtonHelp(const QString &title, const QString &help, bool iconOnly);
};
