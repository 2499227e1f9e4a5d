#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include "SharingCenter.h"

// The sheet in which the user pastes an invite someone sent them. The text
// goes to the sharing center as it stands (the center finds the invite in
// a link or a whole message); a problem stays shown with the text kept,
// and without one the sheet is done, since the center then shows the
// invite itself.
class AddTeammateSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SharingCenter *center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The last problem's message; "" while there is none.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    // "Continue" is offered: not checking, and something besides blanks.
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY checkingChanged)
    // An example short invite link of the invite service.
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)

public:
    explicit AddTeammateSheetState(QObject *parent = nullptr);

    SharingCenter *center() const { return m_center; }
    void setCenter(SharingCenter *center);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString problem() const { return m_problem; }
    bool checking() const { return m_checking; }
    bool canContinue() const;
    QString placeholder() const;

    // Return in the field or "Continue". Return asks even for an empty
    // field; nothing happens while a check runs.
    Q_INVOKABLE void submit();
    // The clipboard's plain text in place of the field's.
    Q_INVOKABLE void paste();

signals:
    void centerChanged();
    void textChanged();
    void problemChanged();
    void checkingChanged();
    // The invite was found; the sheet closes.
    void done();

private:
    void setChecking(bool checking);

    QPointer<SharingCenter> m_center;
    QString m_text;
    QString m_problem;
    bool m_checking = false;
};
