#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

// The texts of the project page's picture of a link imlet, drawn as a small
// browser window: the host in its address pill, "link" when the link has
// none, and the name the whole picture goes by for assistive technology.
class LinkPagePreviewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The record in the store's QML form.
    Q_PROPERTY(QVariant project READ project WRITE setProject NOTIFY projectChanged)
    Q_PROPERTY(QString hostText READ hostText NOTIFY projectChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY projectChanged)

public:
    explicit LinkPagePreviewState(QObject *parent = nullptr);

    QVariant project() const { return m_project; }
    void setProject(const QVariant &project);
    QString hostText() const;
    QString accessibleName() const;

signals:
    void projectChanged();

private:
    QVariant m_project;
    QString m_name;
    QString m_link;
};
