#pragma once

#include "AITools.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class RegistryStore;

// What the empty gallery shows and does: how many ghost cards fit, how
// strong each is, the panel for the AI tools that carry Imlet's skill, the
// git check behind it, and the three ways to add a first imlet, each posted
// as an in-app command.
class EmptyGalleryState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // Whose login environment the git check reads; the process's own without.
    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // {tool, name} per tool whose skill is in place, Claude Code first.
    Q_PROPERTY(QVariantList readyTools READ readyTools NOTIFY toolsChanged)
    // "Add from Claude Code or Codex".
    Q_PROPERTY(QString panelTitle READ panelTitle NOTIFY toolsChanged)
    // "/imlet", "$imlet" of the ready tools, in order.
    Q_PROPERTY(QStringList invocations READ invocations NOTIFY toolsChanged)
    // Assumed until the check answers, so neither the install button nor
    // its sentence flashes up on every start.
    Q_PROPERTY(bool hasCommandLineTools READ hasCommandLineTools NOTIFY commandLineToolsChanged)
    // The command to run by hand once no installer could be asked.
    Q_PROPERTY(QString installHint READ installHint NOTIFY commandLineToolsChanged)

public:
    using Checker = std::function<void(std::function<void(bool)> answer)>;
    using Installer = std::function<bool(QString *error)>;

    static constexpr qreal cardMinimum = 236;
    static constexpr qreal cardSpacing = 22;
    static constexpr qreal initialWidth = 842;

    explicit EmptyGalleryState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    void setTools(const AITools &tools);
    void setChecker(Checker checker) { m_checker = std::move(checker); }
    void setInstaller(Installer installer) { m_installer = std::move(installer); }

    // Ghost cards for a content column `width` wide: one per 236 wide plus
    // the 22 between, at least one.
    Q_INVOKABLE static int columnCount(qreal width);
    // 1, 0.5, 0.25, … one per card.
    Q_INVOKABLE static QVariantList strengths(qreal width);

    QVariantList readyTools() const;
    QString panelTitle() const;
    QStringList invocations() const;
    // "In your project, start a new session and type " and the
    // invocations joined by " or ", each set in `monoFamily` and `ink`; rich
    // text made only of these fixed words.
    Q_INVOKABLE QString skillLine(const QString &monoFamily, const QColor &ink) const;
    bool hasCommandLineTools() const { return m_hasCommandLineTools; }
    QString installHint() const { return m_installHint; }
    QList<AITools::Tool> ready() const { return m_ready; }

    // The view came up: asks whether git is there.
    Q_INVOKABLE void appear();
    // Some window of the application became the active one: a skill put in
    // place elsewhere, or git installed meanwhile, shows now.
    Q_INVOKABLE void windowActivated();
    Q_INVOKABLE void install();

    // The clipboard's web link, trimmed, goes to the add sheet; anything
    // else opens the add sheet empty.
    Q_INVOKABLE void pasteLink();
    Q_INVOKABLE void addFirst();
    Q_INVOKABLE void addFromFolder();

signals:
    void storeChanged();
    void toolsChanged();
    void commandLineToolsChanged();

private:
    void readTools();
    void ask();

    QPointer<RegistryStore> m_store;
    AITools m_tools;
    QList<AITools::Tool> m_ready;
    bool m_hasCommandLineTools = true;
    QString m_installHint;
    Checker m_checker;
    Installer m_installer;
    quint64 m_asks = 0;
};
