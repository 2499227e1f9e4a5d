/*
 * Keeps the list of ready AI tools and the answer to the command line tools check up to date, and
 * sends the gallery's actions on as commands. The tools are read on construction, after setTools
 * and whenever a window gains focus. The check runs through a replaceable function and may answer
 * later, so answers are matched to their question by a counter. Nothing is asked until appear is
 * called, because the tools are assumed present until then.
 */
#include "EmptyGalleryState.h"

#include "Clipboard.h"
#include "CommandBus.h"
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QWindow>
#include <QUrl>

#include <cmath>

namespace {

EnvironmentMap environmentOf(const RegistryStore *store)
{
    if (store && store->launchEnvironment())
        return *store->launchEnvironment();
    EnvironmentMap map;
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    for (const QString &name : process.keys())
        map.insert(name, process.value(name));
    return map;
}

} // namespace

EmptyGalleryState::EmptyGalleryState(QObject *parent)
    : QObject(parent)
{
    // The check's programs belong to the application: a view that goes
    // while they run neither kills them nor hears the answer.
    m_checker = [this](std::function<void(bool)> answer) {
        AITools::hasCommandLineTools(environmentOf(m_store), QCoreApplication::instance(), std::move(answer));
    };
    m_installer = [this](QString *error) { return AITools::installCommandLineTools(environmentOf(m_store), error); };
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            // The focus window is null when the application loses focus, and that is no reason to
            // look again.
            if (window)
                windowActivated();
        });
    readTools();
}

void EmptyGalleryState::setStore(RegistryStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    emit storeChanged();
}

void EmptyGalleryState::setTools(const AITools &tools)
{
    m_tools = tools;
    readTools();
}

int EmptyGalleryState::columnCount(qreal width)
{
    // A row of n cards has n - 1 gaps, so one gap is added to the width before dividing: (842 +
    // 22) / 258 is 3.35, which gives 3 cards. A width of 0 still gives 1.
    return std::max(1, int(std::floor((width + cardSpacing) / (cardMinimum + cardSpacing))));
}

QVariantList EmptyGalleryState::strengths(qreal width)
{
    QVariantList list;
    const int count = columnCount(width);
    for (int i = 0; i < count; ++i)
        list << std::pow(2.0, -i);
    return list;
}

void EmptyGalleryState::readTools()
{
    QList<AITools::Tool> ready;
    for (const AITools::Tool tool : AITools::allTools()) {
        if (!AITools::usesSkills(tool))
            continue;
        const AITools::Status status = m_tools.status(tool);
        // Every skill state other than notInstalled counts as ready. The order of allTools is kept
        // and carries through to titles and invocations.
        if (status.isPresent && status.skill != AITools::SkillState::notInstalled)
            ready << tool;
    }
    // Runs on each window activation, so an unchanged list must not make the views rebuild.
    if (ready == m_ready)
        return;
    m_ready = ready;
    emit toolsChanged();
}

QVariantList EmptyGalleryState::readyTools() const
{
    QVariantList list;
    for (const AITools::Tool tool : m_ready)
        list << QVariantMap{{u"tool"_qs, AITools::rawValue(tool)}, {u"name"_qs, AITools::name(tool)}};
    return list;
}

QString EmptyGalleryState::panelTitle() const
{
    QStringList names;
    for (const AITools::Tool tool : m_ready)
        names << AITools::name(tool);
    return QStringLiteral("Add from ") + names.join(u" or "_qs);
}

QStringList EmptyGalleryState::invocations() const
{
    QStringList list;
    for (const AITools::Tool tool : m_ready)
        list << AITools::invocation(tool);
    return list;
}

QString EmptyGalleryState::skillLine(const QString &monoFamily, const QColor &ink) const
{
    QStringList parts;
    // The values are escaped so that none of their characters are read as markup, and filled in by
    // one arg call so that a percent sign in one is not taken for a place marker.
    for (const QString &invocation : invocations())
        parts << QStringLiteral("<span style=\"font-family:'%1'; font-weight:500; color:%2\">%3</span>")
                     .arg(monoFamily.toHtmlEscaped(), ink.name(QColor::HexArgb), invocation.toHtmlEscaped());
    return QStringLiteral("In your project, start a new session and type ") + parts.join(u" or "_qs);
}

void EmptyGalleryState::appear()
{
    ask();
}

void EmptyGalleryState::windowActivated()
{
    readTools();
    // Once the tools are found, later activations stop starting the check.
    if (!m_hasCommandLineTools)
        ask();
}

void EmptyGalleryState::ask()
{
    if (!m_checker)
        return;
    // Only the newest question's answer counts.
    const quint64 asked = ++m_asks;
    // The answer can come after this object is gone, so the callback tests a guarded pointer
    // before it touches anything.
    QPointer<EmptyGalleryState> self(this);
    m_checker([self, asked](bool has) {
        if (!self || self->m_asks != asked || has == self->m_hasCommandLineTools)
            return;
        self->m_hasCommandLineTools = has;
        emit self->commandLineToolsChanged();
    });
}

void EmptyGalleryState::install()
{
    QString error;
    // After a successful request nothing changes here; the next window activation asks again. A
    // missing or failing installer leads to the hint, which shares its signal with the check's
    // result.
    if (m_installer && m_installer(&error))
        return;
    m_installHint = AITools::installCommand();
    emit commandLineToolsChanged();
}

void EmptyGalleryState::pasteLink()
{
    const QString text = Clipboard::shared().text().trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Text without a scheme can still parse as a valid relative URL, so scheme and host are tested
    // as well.
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        CommandBus::shared().postAddWithURL(url);
    else
        CommandBus::shared().post(QString(ImletCommand::newProject));
}

void EmptyGalleryState::addFirst()
{
    CommandBus::shared().post(QString(ImletCommand::newProject));
}

void EmptyGalleryState::addFromFolder()
{
    CommandBus::shared().post(QString(ImletCommand::addFromFolder));
}
