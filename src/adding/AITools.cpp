#include "AITools.h"

#include "AtomicFile.h"
#include "FolderExchange.h"
#include "PackageInstaller.h"
#include "PrivateFolder.h"
#include "ProjectFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <memory>

namespace {

const QString kSkillFile = QStringLiteral("SKILL.md");
const QString kScriptFile = QStringLiteral("scripts/imlet.py");

// The skill is small; a copy file larger than this is not one of ours.
constexpr qint64 kFileLimit = 4 * 1024 * 1024;

QString in(const QString &folder, const QString &relative)
{
    return folder + QLatin1Char('/') + relative;
}

bool isCodex(AITools::Tool tool)
{
    return tool == AITools::Tool::codex;
}

// The two files that decide whether an installed skill is current. A file
// that cannot be read counts as absent.
std::optional<QByteArray> readFile(const QString &path)
{
    return ProjectFiles::read(path, kFileLimit);
}

// Copies the tree at `from` into the new folder `to`, which is created here.
// Only folders and regular files are copied: the copy comes from Imlet's own
// data, and anything else there (a FIFO would hang the read) means it is not
// what Imlet installed.
bool copyTree(const QString &from, const QString &to, const QString &relative, QString *error)
{
    if (!QDir().mkdir(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("Could not create the folder %1.").arg(to);
        return false;
    }
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const QString path = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        if (entry.isDir() && !entry.isSymLink()) {
            if (!copyTree(entry.filePath(), in(to, name), path, error))
                return false;
            continue;
        }
        const std::optional<QByteArray> bytes = ProjectFiles::read(entry.filePath(), kFileLimit);
        if (!bytes) {
            *error = QStringLiteral("Could not read %1 as a file.").arg(entry.filePath());
            return false;
        }
        // Files are the user's alone; the script keeps its run bit so the
        // tool may also start it directly.
        QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (path == kScriptFile || (entry.permissions() & QFileDevice::ExeOwner))
            mode |= QFileDevice::ExeOwner;
        QFile file(in(to, name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file.setPermissions(mode)
            || file.write(*bytes) != bytes->size() || !file.flush()) {
            *error = QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
    }
    return true;
}

// Runs the check programs one after another; the first that is missing or
// fails gives the answer.
void runChecks(QStringList programs, QList<QStringList> arguments, QStringList path, QProcessEnvironment environment,
               QPointer<QObject> context, std::shared_ptr<std::function<void(bool)>> answer)
{
    if (!context)
        return;
    if (programs.isEmpty()) {
        (*answer)(true);
        return;
    }
    const QString program = QStandardPaths::findExecutable(programs.takeFirst(), path);
    const QStringList args = arguments.takeFirst();
    if (program.isEmpty()) {
        (*answer)(false);
        return;
    }
    auto *process = new QProcess(context);
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, context,
                     [=](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || code != 0) {
                             (*answer)(false);
                             return;
                         }
                         runChecks(programs, arguments, path, environment, context, answer);
                     });
    QObject::connect(process, &QProcess::errorOccurred, context, [=](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        (*answer)(false);
    });
    process->start(program, args);
}

QStringList searchPath(const EnvironmentMap &environment)
{
    return environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"))
        .split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

} // namespace

QList<AITools::Tool> AITools::allTools()
{
    return {Tool::claudeCode, Tool::codex, Tool::claude, Tool::chatgpt};
}

QString AITools::rawValue(Tool tool)
{
    switch (tool) {
    case Tool::claudeCode:
        return QStringLiteral("claudeCode");
    case Tool::codex:
        return QStringLiteral("codex");
    case Tool::claude:
        return QStringLiteral("claude");
    case Tool::chatgpt:
        return QStringLiteral("chatgpt");
    }
    return {};
}

std::optional<AITools::Tool> AITools::toolNamed(const QString &raw)
{
    for (Tool tool : allTools()) {
        if (rawValue(tool) == raw)
            return tool;
    }
    return std::nullopt;
}

QString AITools::name(Tool tool)
{
    switch (tool) {
    case Tool::claudeCode:
        return QStringLiteral("Claude Code");
    case Tool::codex:
        return QStringLiteral("Codex");
    case Tool::claude:
        return QStringLiteral("Claude");
    case Tool::chatgpt:
        return QStringLiteral("ChatGPT");
    }
    return {};
}

bool AITools::usesSkills(Tool tool)
{
    return tool == Tool::claudeCode || tool == Tool::codex;
}

QString AITools::invocation(Tool tool)
{
    return isCodex(tool) ? QStringLiteral("$imlet") : QStringLiteral("/imlet");
}

QString AITools::symbol(Tool tool)
{
    switch (tool) {
    case Tool::claudeCode:
        return QStringLiteral("terminal");
    case Tool::codex:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case Tool::claude:
        return QStringLiteral("sparkle");
    case Tool::chatgpt:
        return QStringLiteral("bubble.left.and.bubble.right");
    }
    return {};
}

std::optional<QString> AITools::appIcon(Tool)
{
    // None of the tools has a desktop build for Linux, so there is no
    // desktop entry whose icon could stand for it; the symbol does.
    return std::nullopt;
}

AITools::AITools()
{
    const QString toolsHome = qEnvironmentVariable("IMLET_TOOLS_HOME");
    m_home = toolsHome.isEmpty() ? QDir::homePath() : QDir::cleanPath(QDir(toolsHome).absolutePath());

    // Imlet installs what lies in this folder into the tools, including a
    // script they run, so a folder that someone else could change is not
    // taken.
    const QString skillsDir = qEnvironmentVariable("IMLET_SKILLS_DIR");
    if (!skillsDir.isEmpty() && isPrivateFolder(skillsDir, OthersMay::read)) {
        m_bundledSkills = QDir::cleanPath(QDir(skillsDir).absolutePath());
        return;
    }
    if (QCoreApplication::instance()) {
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/imlet/Skills"));
        if (QFileInfo(installed).isDir())
            m_bundledSkills = installed;
    }
}

AITools::AITools(const QString &home, const std::optional<QString> &bundledSkills)
    : m_home(home)
    , m_bundledSkills(bundledSkills)
{
}

AITools::Status AITools::status(Tool tool) const
{
    if (!usesSkills(tool))
        return {tool, true, SkillState::current};
    const QString settings = in(m_home, isCodex(tool) ? QStringLiteral(".codex") : QStringLiteral(".claude"));
    const bool present = ProjectFiles::exists(settings);
    return {tool, present, present ? skillState(tool) : SkillState::notInstalled};
}

AITools::SkillState AITools::skillState(Tool tool) const
{
    const QString installed = installedSkillFolder(tool);
    if (!ProjectFiles::exists(in(installed, kSkillFile)))
        return SkillState::notInstalled;
    const std::optional<QString> copy = skillCopyFolder(tool);
    if (!copy)
        return SkillState::current;
    // A copy that cannot be read is never installed over a working skill.
    const std::optional<QByteArray> copyScript = readFile(in(*copy, kScriptFile));
    if (!copyScript)
        return SkillState::current;
    const std::optional<QByteArray> installedScript = readFile(in(installed, kScriptFile));
    const bool skillFilesAgree = readFile(in(*copy, kSkillFile)) == readFile(in(installed, kSkillFile));
    return skillFilesAgree && installedScript == copyScript ? SkillState::current : SkillState::outdated;
}

QString AITools::installedSkillFolder(Tool tool) const
{
    return in(m_home, isCodex(tool) ? QStringLiteral(".codex/skills/imlet") : QStringLiteral(".claude/skills/imlet"));
}

std::optional<QString> AITools::skillCopyFolder(Tool tool) const
{
    if (!m_bundledSkills)
        return std::nullopt;
    const QString folder = in(*m_bundledSkills, isCodex(tool) ? QStringLiteral("codex/imlet") : QStringLiteral("claude/imlet"));
    if (!ProjectFiles::exists(in(folder, kSkillFile)))
        return std::nullopt;
    return folder;
}

bool AITools::hasSkillCopies() const
{
    return skillCopyFolder(Tool::codex).has_value();
}

bool AITools::installSkill(Tool tool, QString *error) const
{
    QString reason;
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const std::optional<QString> source = skillCopyFolder(tool);
    if (!source)
        return fail(QStringLiteral("Imlet has no copy of the skill for %1.").arg(name(tool)));

    const QString target = installedSkillFolder(tool);
    const QString parent = QFileInfo(target).path();
    if (const AtomicFile::Result made = AtomicFile::makePrivateFolder(parent); !made)
        return fail(made.error);

    // The new skill is built beside the old one, so that it can take the old
    // one's place in one rename on the same file system.
    const QString staging =
        in(parent, QStringLiteral(".imlet-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const bool done = copyTree(*source, staging, QString(), &reason) && [&] {
        const FolderExchange::Result replaced = FolderExchange::replace(staging, target);
        reason = replaced.error;
        return replaced.ok;
    }();
    // After a replace the old tree is gone already, and there is nothing
    // left at the staging name; after a failure the half-built copy goes.
    FolderExchange::removeTree(staging);
    return done ? true : fail(reason);
}

void AITools::updateOutdatedSkills() const
{
    if (!hasSkillCopies())
        return;
    for (Tool tool : allTools()) {
        if (usesSkills(tool) && status(tool).skill == SkillState::outdated)
            installSkill(tool, nullptr);
    }
}

void AITools::hasCommandLineTools(const EnvironmentMap &environment, QObject *context, std::function<void(bool)> answer)
{
    QProcessEnvironment processEnvironment;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        processEnvironment.insert(it.key(), it.value());
    const QStringList programs{QStringLiteral("python3"), QStringLiteral("git")};
    const QList<QStringList> arguments{{QStringLiteral("-c"), QStringLiteral("import sys; sys.exit(0)")},
                                       {QStringLiteral("--version")}};
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(answer));
    // Even a check that finds nothing answers later, as the callers expect.
    QMetaObject::invokeMethod(
        context,
        [=, context = QPointer<QObject>(context)] {
            runChecks(programs, arguments, searchPath(environment), processEnvironment, context, shared);
        },
        Qt::QueuedConnection);
}

bool AITools::installCommandLineTools(const EnvironmentMap &environment, QString *error)
{
    // Only what is missing is asked for; with both found, one of them does
    // not run, and asking for both lets the installer repair it.
    QStringList missing;
    for (const QString &program : {QStringLiteral("python3"), QStringLiteral("git")}) {
        if (QStandardPaths::findExecutable(program, searchPath(environment)).isEmpty())
            missing.append(program);
    }
    if (missing.isEmpty())
        missing = {QStringLiteral("python3"), QStringLiteral("git")};
    return PackageInstaller::shared().install(missing, error);
}

QString AITools::installCommand()
{
    return QStringLiteral("sudo apt install python3 git");
}
