#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

// What the page's small controls do to the desktop: copy a text, show a
// file in the file manager, hand a link on. Each is fire-and-forget, as the
// controls report nothing back.
class ControlActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Replaces the clipboard's content with `text` as plain text.
    Q_INVOKABLE static void copy(const QString &text);
    // Selects the file or folder at `path` ("~" expanded) in the file
    // manager; a path that no longer exists is handed on all the same.
    Q_INVOKABLE static void reveal(const QString &path);
    // Opens an e-mail draft whose body is the link, in the desktop's mail
    // program: this desktop has no share picker to offer one.
    Q_INVOKABLE static void sendLink(const QString &link);

    // The draft's address: "mailto:?body=" and the link, every character
    // an address may not hold in a query value percent-encoded.
    static QUrl mailDraft(const QString &link);
};
