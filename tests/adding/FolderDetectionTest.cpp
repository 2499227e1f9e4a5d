/*
 * Checks what is detected for a project folder: its start command, framework, address, icon, git
 * branch, description and origin. Each test builds a real folder in a temporary place, runs the
 * detector on it and compares the result. The fixture table covers whole detections: a row fills
 * the folder, says what it expects, and both sides are turned into text before they are compared.
 * The tests after it look at one rule at a time, often by calling a single step of the detector
 * with the folder's listing. Some entries are links or pipes on purpose, because the detector must
 * neither follow them out of the folder nor wait on them.
 */
#include "ProjectDetector.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Launch = Detection::Launch;

// A project folder in a temporary folder of its own, with room beside it for
// files the project must not reach.
class Project
{
public:
    // The default name has a dash and an underscore, which lets the rows that find no better name
    // check that it is shown as "My Cool App".
    explicit Project(const QString &name = QStringLiteral("my-cool_app"))
        : m_root(m_dir.path() + QLatin1Char('/') + name)
    {
        // The temporary folder exists already, but the project folder inside it does not, and a
        // test may want it empty.
        QDir().mkpath(m_root);
    }

    QString root() const { return m_root; }
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
    // This folder is a sibling of the project, so it is not reachable from the root without "..",
    // yet it is removed together with the temporary folder.
    QString outside(const QString &relative) const { return m_dir.path() + QStringLiteral("/outside/") + relative; }

    // Returns the full path of the file, as image() does, so a caller can use it directly as a
    // link target.
    QString write(const QString &relative, const QByteArray &content) const { return writeAt(path(relative), content); }
    void folder(const QString &relative) const { QDir().mkpath(path(relative)); }
    QString image(const QString &relative) const { return imageAt(path(relative)); }
    // Static, so that it can also write outside a project. The format is given explicitly, so the
    // content is PNG whatever the suffix says; a file named AppIcon.icns holds a PNG too.
    static QString imageAt(const QString &file)
    {
        // Saving a file does not create its folders, so they are made first.
        QDir().mkpath(QFileInfo(file).path());
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(file, "PNG"));
        return file;
    }
    // The target is stored as given and need not exist. A relative one is resolved from the folder
    // of the link, not from the working directory of the test.
    void link(const QString &relative, const QString &target) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        // A fatal check needs a function that returns nothing. It leaves this helper only; the
        // calling test goes on, already marked as failed.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()), 0);
    }
    // Nothing ever opens the other end of the pipe, so a plain blocking open for reading would
    // hang the test.
    void fifo(const QString &relative) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(relative)).constData(), 0600), 0);
    }
    // A file of `size` bytes that takes no room on disk.
    void sparse(const QString &relative, qint64 size) const
    {
        // Unlike the other helpers this one makes no folders, so the path must lie in one that
        // exists. Growing the empty file sets its length without writing data.
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }

    static QString writeAt(const QString &file, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        // A non-fatal check, because the function returns a value and gtest's ASSERT macros cannot
        // be used in such a function.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return file;
    }

private:
    // Must stay declared before m_root: members are initialized in the order of declaration, and
    // m_root is built from this folder's path. Its destructor removes everything the test wrote,
    // including the files beside the project.
    QTemporaryDir m_dir;
    QString m_root;
};

// The whole detection as text, so a failing row shows every field at once.
QString describe(const Detection &d)
{
    QStringList lines;
    // Indexed by the number of the launch kind, so the names have to follow the order of the enum,
    // with one entry for each of its values.
    static const char *kinds[] = {"existing", "newScript", "unclear"};
    // An optional without a value is written as "-", so a missing icon and an empty icon path read
    // differently. The four launch parts are filled in by a single arg() call, so a percent sign
    // in a path is not taken for another placeholder.
    lines << QStringLiteral("name: ") + d.name << QStringLiteral("summary: ") + d.summary
          << QStringLiteral("projectPath: ") + d.projectPath
          << QStringLiteral("launch: %1 %2 %3 %4")
                 .arg(QLatin1String(kinds[int(d.launch.kind)]), rawValue(d.launch.action.kind), d.launch.action.target,
                      d.launch.text)
          << QStringLiteral("category: ") + rawValue(d.category)
          << QStringLiteral("icon: ") + d.iconPath.value_or(QStringLiteral("-"))
          << QStringLiteral("address: ") + d.expectedAddress.value_or(QStringLiteral("-"))
          << QStringLiteral("framework: ") + d.framework.value_or(QStringLiteral("-"))
          << QStringLiteral("branch: ") + d.gitBranch.value_or(QStringLiteral("-"))
          << QStringLiteral("source: ") + d.source;
    // The map is walked in key order, so the order in which a row lists its origins does not
    // matter.
    for (auto it = d.origins.begin(); it != d.origins.end(); ++it)
        lines << QStringLiteral("origin ") + it.key() + QStringLiteral(": ") + it.value();
    // Findings are a list, so here the order does count, and a row must give them as the detector
    // does.
    for (const QString &finding : d.findings)
        lines << QStringLiteral("finding: ") + finding;
    return lines.join(QLatin1Char('\n'));
}

// The detection every folder starts from, to which a row adds what it finds.
Detection startingDetection(const Project &project, const QString &name = QStringLiteral("My Cool App"))
{
    // Describes a folder in which nothing was recognized. A row replaces what its files change;
    // whatever it leaves alone is thereby checked to be unchanged.
    Detection d;
    d.name = name;
    d.projectPath = project.root();
    // Has to be replaced by any row that expects a launch, otherwise the row states that no start
    // command was found.
    d.launch = Launch::unclear(QStringLiteral("No clear start command found."));
    d.category = ImletCategory::app;
    d.source = QStringLiteral("Other");
    return d;
}

// One case of the table. Both functions receive the project because its root is in a temporary
// folder whose path is not known before the test runs.
struct FixtureRow {
    // Becomes part of the gtest test name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    std::function<void(const Project &)> setup;
    std::function<Detection(const Project &)> expected;
    // Relative to the project; empty detects the folder itself.
    const char *detected = "";
};

// Has a dev and a start script, so it shows which one is preferred, and a dependency that is no
// known framework, so no framework or address is expected. Two rows use it.
const QByteArray kNodePackage = R"({
  "name": "@acme/shop-front",
  "description": "The shop's front end.",
  "scripts": {"start": "node server.js", "dev": "node --watch server.js", "build": "tsc"},
  "dependencies": {"left-pad": "1.0.0"}
})";

const FixtureRow kFixtures[] = {
    {"NodeProjectPrefersDevOverStart",
     [](const Project &p) { p.write("package.json", kNodePackage); },
     [](const Project &p) {
         // The scope goes and the dash becomes a blank: "@acme/shop-front" is shown as "Shop
         // Front", and package.json takes the place of the folder name.
         Detection d = startingDetection(p, QStringLiteral("Shop Front"));
         d.summary = QStringLiteral("The shop's front end.");
         // The first line installs the packages only when node_modules is not there yet, so later
         // starts go straight to the second line.
         d.launch = Launch::newScript(QStringLiteral("[ -d node_modules ] || npm install\nnpm run dev"));
         d.origins = {{"Name", "package.json"}, {"Description", "package.json"}, {"Starts with", "package.json"}};
         d.findings = {QStringLiteral("Found package.json"), QStringLiteral("Start command: npm run dev")};
         return d;
     }},
    {"ViteAppWithPnpmLockAndReadme",
     [](const Project &p) {
         p.write("package.json", R"({"name":"vite-shop","description":"ignored, the README wins",
                                    "scripts":{"preview":"vite preview","dev":"vite"},
                                    "devDependencies":{"vite":"^5"}})");
         // Two lock files are present. The pnpm one decides, so both the install and the run line
         // use pnpm.
         p.write("pnpm-lock.yaml", "lockfileVersion: '9.0'\n");
         p.write("yarn.lock", "");
         // The heading and the badge line are skipped, the two lines of the first paragraph are
         // joined with a blank and lose their asterisks, and "More." belongs to the next
         // paragraph. That yields "A shop that sells fast things."
         p.write("README.md", "# Vite shop\n[![CI](badge.svg)](ci)\n\nA shop that sells\n**fast** things.\n\nMore.\n");
     },
     [](const Project &p) {
         Detection d = startingDetection(p, QStringLiteral("Vite Shop"));
         d.summary = QStringLiteral("A shop that sells fast things.");
         d.launch = Launch::newScript(QStringLiteral("[ -d node_modules ] || pnpm install\npnpm run dev"));
         d.framework = QStringLiteral("Vite");
         // No file states this address; it comes with the framework, and so the origin of "Opens
         // at" is "Vite" and not a file name.
         d.expectedAddress = QStringLiteral("localhost:5173");
         d.origins = {{"Name", "package.json"}, {"Description", "README"}, {"Starts with", "package.json"},
                      {"Opens at", "Vite"}};
         d.findings = {QStringLiteral("Found package.json · Vite app"), QStringLiteral("Start command: pnpm run dev")};
         return d;
     }},
    {"PythonAppWithVenvAndFastApi",
     [](const Project &p) {
         // The folder alone is enough for the activate line in the command; no activate script is
         // written here.
         p.folder(".venv/bin");
         // A second possible entry file, there to show that app.py is taken when both exist.
         p.write("main.py", "print('not the entry')\n");
         p.write("app.py", "from fastapi import FastAPI\napp = FastAPI()\n");
         // Does not affect the launch, but its presence sets the source to "Claude Code".
         p.write("CLAUDE.md", "notes\n");
     },
     [](const Project &p) {
         Detection d = startingDetection(p);
         d.source = QStringLiteral("Claude Code");
         // In app:app the first word is the module, from app.py, and the second the variable that
         // the file assigns.
         d.launch = Launch::newScript(QStringLiteral("source .venv/bin/activate\nuvicorn app:app --reload"));
         d.framework = QStringLiteral("FastAPI");
         d.expectedAddress = QStringLiteral("localhost:8000");
         d.origins = {{"Starts with", "app.py"}, {"Opens at", "FastAPI"}};
         d.findings = {QStringLiteral("Found app.py · FastAPI app")};
         return d;
     }},
    {"ComposeWinsOverStaticPage",
     [](const Project &p) {
         p.write("index.html", "<html></html>");
         // Both spellings of the file exist, and docker-compose.yml is the one reported. The
         // static page is passed over because a compose file describes how to start the project.
         p.write("compose.yaml", "services: {}\n");
         p.write("docker-compose.yml", "services: {}\n");
     },
     [](const Project &p) {
         Detection d = startingDetection(p);
         d.launch = Launch::newScript(QStringLiteral("docker compose up"));
         // The framework is set but no address goes with it, so there is no "Opens at" among the
         // origins.
         d.framework = QStringLiteral("Docker Compose");
         d.origins = {{"Starts with", "docker-compose.yml"}};
         d.findings = {QStringLiteral("Found docker-compose.yml")};
         return d;
     }},
    {"StaticPageWithIconAndGitBranch",
     [](const Project &p) {
         p.write("index.html", "<html></html>");
         p.image("public/favicon.png");
         // HEAD is the one file needed to tell the branch. The name is all that follows
         // refs/heads/, so its slash is kept: "feature/x", not "x".
         p.write(".git/HEAD", "ref: refs/heads/feature/x\n");
     },
     [](const Project &p) {
         Detection d = startingDetection(p);
         d.launch = Launch::existing({LaunchKind::file, p.path("index.html")});
         d.iconPath = p.path("public/favicon.png");
         d.gitBranch = QStringLiteral("feature/x");
         d.origins = {{"Opens", "index.html"}};
         // The launch comes first, then the branch, then the icon, whose path is shown relative to
         // the project although iconPath is absolute.
         d.findings = {QStringLiteral("Static page: index.html"), QStringLiteral("Git repo on feature/x"),
                       QStringLiteral("Icon: public/favicon.png")};
         return d;
     }},
    {"ExistingStartScriptWinsAndUpperCaseSortsFirst",
     [](const Project &p) {
         // Written first but not chosen: "D" has a lower code than "r", so Deploy.command comes
         // first in the listing.
         p.write("run.command", "#!/bin/bash\n");
         p.write("Deploy.command", "#!/bin/bash\n");
         p.write("package.json", kNodePackage);
     },
     [](const Project &p) {
         // With a start script found, package.json is not used even for the name or the summary,
         // so both stay as in the starting detection.
         Detection d = startingDetection(p);
         d.launch = Launch::existing({LaunchKind::command, p.path("Deploy.command")});
         d.origins = {{"Starts with", "Deploy.command"}};
         d.findings = {QStringLiteral("Start script: Deploy.command")};
         return d;
     }},
    {"EmptyFolderIsUnclear", [](const Project &) {},
     [](const Project &p) {
         Detection d = startingDetection(p);
         // This finding is worded differently from the reason in the launch; the two texts are
         // separate and both are compared.
         d.findings = {QStringLiteral("No start command found")};
         return d;
     }},
    {"HugePackageJsonIsNotReadAndFallsThrough",
     [](const Project &p) { p.sparse("package.json", 50LL * 1024 * 1024); },
     [](const Project &p) {
         // The file has 50 * 1024 * 1024 = 52,428,800 bytes, and the result is the same as for an
         // empty folder: no name, summary or finding is taken from it.
         Detection d = startingDetection(p);
         d.findings = {QStringLiteral("No start command found")};
         return d;
     }},
    {"MalformedPackageJsonFallsThroughToPython",
     [](const Project &p) {
         // The object is never closed, so the file is not valid JSON. The readable part about
         // "next dev" must not be used, and the search goes on to the Python files.
         p.write("package.json", R"({"scripts": {"dev": "next dev"},)");
         p.write("app.py", "from flask import Flask\napp = Flask(__name__)\n");
     },
     [](const Project &p) {
         Detection d = startingDetection(p);
         // There is no virtual environment folder, so the command has no activate line.
         d.launch = Launch::newScript(QStringLiteral("python3 app.py"));
         d.framework = QStringLiteral("Flask");
         d.expectedAddress = QStringLiteral("localhost:5000");
         d.origins = {{"Starts with", "app.py"}, {"Opens at", "Flask"}};
         d.findings = {QStringLiteral("Found app.py · Flask app")};
         return d;
     }},
    {"IconLinksPointingOutsideAreNotTaken",
     [](const Project &p) {
         p.write("index.html", "<html></html>");
         // The target is a real picture. It would pass as an icon by its content, so a refusal can
         // only come from where the link leads.
         p.link("AppIcon.icns", Project::imageAt(p.outside("private.png")));
         p.link("public/favicon.png", p.outside("private.png"));
         p.link("logo.png", QStringLiteral("/etc/passwd"));
     },
     [](const Project &p) {
         // No iconPath and no icon finding: none of the three links is accepted, and the page is
         // still detected.
         Detection d = startingDetection(p);
         d.launch = Launch::existing({LaunchKind::file, p.path("index.html")});
         d.origins = {{"Opens", "index.html"}};
         d.findings = {QStringLiteral("Static page: index.html")};
         return d;
     }},
    {"SingleHtmlFileIsADocument",
     [](const Project &p) { p.write("page.html", "<html></html>"); },
     [](const Project &p) {
         // Built from scratch because the file rules apply here. The name comes from page.html and
         // the category is document, although the same kind of file named index.html makes a
         // folder an app.
         Detection d;
         d.name = QStringLiteral("Page");
         d.projectPath = p.root();
         d.launch = Launch::existing({LaunchKind::file, p.path("page.html")});
         d.category = ImletCategory::document;
         d.source = QStringLiteral("Other");
         d.origins = {{"Opens", "page.html"}};
         d.findings = {QStringLiteral("HTML document")};
         return d;
     },
     "page.html"},
};

class FolderDetectionFixture : public ::testing::TestWithParam<FixtureRow>
{
};

TEST_P(FolderDetectionFixture, DetectsWhatTheFolderHolds)
{
    const FixtureRow &row = GetParam();
    // Made inside the test, so every row starts with an empty folder of its own.
    Project project;
    row.setup(project);
    // Looks at the first character: an empty string ends at once, which stands for the project
    // folder itself.
    const QString target = *row.detected ? project.path(QString::fromUtf8(row.detected)) : project.root();
    // Compared as std::string, which gtest prints as readable text, with the differing lines when
    // a long text does not match.
    EXPECT_EQ(describe(ProjectDetector::detect(target)).toStdString(), describe(row.expected(project)).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FolderDetectionFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FolderDetection, WebLinkIsALinkDetection)
{
    const auto detection = ProjectDetector::detectLink(QStringLiteral("  https://www.Example.com/app?x=1\n"));
    ASSERT_TRUE(detection);
    Detection expected;
    expected.name = QStringLiteral("example.com");
    expected.launch = Launch::existing({LaunchKind::url, QStringLiteral("https://www.Example.com/app?x=1")});
    expected.category = ImletCategory::link;
    expected.source = QStringLiteral("Other");
    expected.origins = {{"Opens", "www.example.com"}};
    expected.findings = {QStringLiteral("Link to www.example.com")};
    EXPECT_EQ(describe(*detection).toStdString(), describe(expected).toStdString());
}

// Names that should be files but are FIFOs, or links to one, are not read:
// opening a FIFO would wait for a writer that never comes.
TEST(FolderDetection, FifosWhereFilesBelongAreSkippedWithoutWaiting)
{
    Project project;
    // The names cover the separate readers: package data, description, Python entry and
    // requirements, icon and git.
    project.fifo("package.json");
    project.fifo("README.md");
    project.fifo("app.py");
    project.fifo("requirements.txt");
    project.fifo("icon.png");
    project.fifo(".git");
    // A link to a pipe has to be recognized by its target, since the link itself lies in the
    // folder and points to a place inside it.
    project.link("pyproject.toml", project.path("app.py"));
    // The one regular file. Finding it proves that detection got past all the pipes.
    project.write("index.html", "<html></html>");

    // Reading through any of them would block here for good.
    const Detection detection = ProjectDetector::detect(project.root());
    EXPECT_EQ(detection.launch, Launch::existing({LaunchKind::file, project.path("index.html")}));
    EXPECT_TRUE(detection.summary.isEmpty());
    EXPECT_FALSE(detection.iconPath);
    EXPECT_FALSE(detection.gitBranch);
}

TEST(FolderDetection, GitFileAndHeadForms)
{
    Project project;
    // The path leads out of the project into a folder beside it, still inside the temporary
    // folder, as with a worktree whose repository lies elsewhere.
    project.write("../repo/.git/worktrees/w/HEAD", "0123456789abcdef0123456789abcdef01234567\n");
    // In this form .git is a file that points to the real folder. The empty first line and the
    // blank after the path must not disturb the reading.
    project.write(".git", "\ngitdir: ../repo/.git/worktrees/w \n");
    // A relative pointer is resolved from the project root, and the ".." is folded away in the
    // result.
    EXPECT_EQ(ProjectDetector::gitDirectory(project.root()),
              QDir::cleanPath(project.root() + QStringLiteral("/../repo/.git/worktrees/w")));
    // HEAD holds a commit hash instead of a "ref:" line, so there is no branch to name and the
    // fixed word is returned.
    EXPECT_EQ(ProjectDetector::gitBranch(project.root()), QStringLiteral("detached"));

    Project absolute;
    absolute.write("../elsewhere/HEAD", "ref: refs/heads/main\n");
    // The same pointer with an absolute path, which must not be joined to the project root.
    absolute.write(".git", "gitdir: " + QFile::encodeName(absolute.path("../elsewhere")) + "\n");
    EXPECT_EQ(ProjectDetector::gitBranch(absolute.root()), QStringLiteral("main"));

    Project noLine;
    // A .git file without a gitdir line gives no folder, and so no branch either.
    noLine.write(".git", "not a pointer\n");
    EXPECT_FALSE(ProjectDetector::gitDirectory(noLine.root()));
    // The temporary project lives until the end of the full statement, so its folder still exists,
    // empty, while the detector looks at it.
    EXPECT_FALSE(ProjectDetector::gitBranch(Project().root()));
}

TEST(FolderDetection, IconRules)
{
    Project icns;
    icns.image("public/favicon.png");
    // The ICNS reader may be missing; a PNG inside still decodes.
    icns.image("AppIcon.icns");
    // Both pictures can be used, so this is about rank: AppIcon.icns comes before
    // public/favicon.png.
    EXPECT_EQ(ProjectDetector::findIcon(icns.root()), icns.path("AppIcon.icns"));

    Project invalid;
    // The name fits but the content cannot be decoded. The search must go on to the next candidate
    // and not give up here.
    invalid.write("favicon.png", "not an image");
    invalid.image("assets/icon.png");
    EXPECT_EQ(ProjectDetector::findIcon(invalid.root()), invalid.path("assets/icon.png"));

    // A link that stays inside the folder is fine.
    Project inside;
    inside.image("art/mark.png");
    inside.link("logo.png", QStringLiteral("art/mark.png"));
    // The result is the path of the link, not of the picture it leads to.
    EXPECT_EQ(ProjectDetector::findIcon(inside.root()), inside.path("logo.png"));

    Project directory;
    // A folder with an icon's name is no icon.
    directory.folder("icon.png");
    EXPECT_FALSE(ProjectDetector::findIcon(directory.root()));
}

TEST(FolderDetection, UnclearReasons)
{
    Project python;
    // These show that it is a Python project, but util.py is not a name that is taken as an entry
    // file, so there is a reason instead of a command.
    python.write("requirements.txt", "requests\n");
    python.write("util.py", "");
    EXPECT_EQ(ProjectDetector::detect(python.root()).launch,
              Launch::unclear(QStringLiteral("We found Python files but no clear start command.")));

    Project xcode;
    // An Xcode project is a folder on disk, so the rule has to go by its name and not expect a
    // file.
    xcode.folder("App.xcodeproj");
    EXPECT_EQ(ProjectDetector::detect(xcode.root()).launch,
              Launch::unclear(QStringLiteral("This looks like a Swift or Xcode project; pick the built app or ask AI.")));

    Project onlyBuild;
    // Neither build nor test starts the app, so having scripts is not enough for a launch.
    onlyBuild.write("package.json", R"({"scripts":{"build":"tsc","test":"jest"}})");
    EXPECT_EQ(ProjectDetector::detect(onlyBuild.root()).launch,
              Launch::unclear(QStringLiteral("No clear start command found.")));

    // A folder that cannot be listed is as good as empty.
    const Detection missing = ProjectDetector::detectFolder(Project().root() + QStringLiteral("/gone"));
    EXPECT_EQ(missing.findings, QStringList{QStringLiteral("No start command found")});
}

TEST(FolderDetection, StartScriptChoice)
{
    Project project;
    // In plain order "B" comes before "s", but a script named start is preferred over the first
    // one in the listing.
    project.write("Build.command", "");
    project.write("start.command", "");
    EXPECT_EQ(ProjectDetector::detect(project.root()).launch.action.target, project.path("start.command"));
}

TEST(FolderDetection, PackagePlans)
{
    // An empty lock means that no lock file is written. The last two fields are what the plan
    // should say, where no value means that the plan leaves them out.
    struct Row {
        const char *name;
        QByteArray package;
        QString lock;
        std::optional<QString> framework;
        std::optional<QString> address;
    };
    // A framework can come from the script text alone, as for next dev without dependencies. With
    // astro as a dependency and vite as the script, Astro wins, and with it port 4321. One script
    // value that is not text makes the whole scripts object count as absent, even though dev is
    // valid.
    const Row rows[] = {
        {"NextFromScriptText", R"({"scripts":{"dev":"next dev"}})", {}, "Next.js", "localhost:3000"},
        {"ExpressHasNoAddress", R"({"scripts":{"start":"node ."},"dependencies":{"express":"4"}})", {}, "Express",
         std::nullopt},
        {"AstroBeforeVite", R"({"scripts":{"dev":"vite"},"devDependencies":{"astro":"4"}})", {}, "Astro",
         "localhost:4321"},
        {"ScriptsWithANonTextValueCountAsNone", R"({"scripts":{"dev":"vite","x":1}})", {}, std::nullopt, std::nullopt},
        {"BunLock", R"({"scripts":{"serve":"x"}})", "bun.lock", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Project project;
        project.write("package.json", row.package);
        if (!row.lock.isEmpty())
            project.write(row.lock, "");
        // Calls the Node step alone, so the row tests the plan itself, without the name, icon and
        // git rules around it.
        const auto plan = ProjectDetector::nodeLaunch(project.root(), ProjectDetector::listing(project.root()));
        // This row expects no plan at all. Its empty framework and address cannot say so, because
        // a plan without a known framework has the same ones, as the next row shows.
        if (QByteArray(row.name) == "ScriptsWithANonTextValueCountAsNone") {
            EXPECT_FALSE(plan);
            continue;
        }
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->framework, row.framework);
        EXPECT_EQ(plan->address, row.address);
        // The lock file sets the tool for both lines, and serve is run because it is the one
        // script the package has.
        if (!row.lock.isEmpty()) {
            EXPECT_EQ(plan->command, QStringLiteral("[ -d node_modules ] || bun install\nbun run serve"));
        }
    }

    Project express;
    express.write("package.json", R"({"scripts":{"start":"node ."},"dependencies":{"express":"4"}})");
    // The same package through the whole detection: the framework appears in the finding, and no
    // origin is given for an address that is not known.
    const Detection detection = ProjectDetector::detect(express.root());
    EXPECT_EQ(detection.findings.first(), QStringLiteral("Found package.json · Express app"));
    EXPECT_FALSE(detection.origins.contains(QStringLiteral("Opens at")));
}

TEST(FolderDetection, StreamlitDependencyDecidesForTheFirstEntryFile)
{
    Project project;
    project.folder("venv");
    // The dependency is written with a capital letter and a version, so the match must ignore
    // both.
    project.write("pyproject.toml", "dependencies = [\"Streamlit>=1\"]\n");
    // The file imports nothing, so the framework can only come from the dependency list. The
    // folder is venv without the dot, and the activate line has to follow that name.
    project.write("server.py", "print(1)\n");
    const auto plan = ProjectDetector::pythonLaunch(project.root(), ProjectDetector::listing(project.root()));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->command, QStringLiteral("source venv/bin/activate\nstreamlit run server.py --server.headless true"));
    EXPECT_EQ(plan->address, QStringLiteral("localhost:8501"));
}

TEST(FolderDetection, ApplicationBundleGoesToTheFileRules)
{
    Project project;
    // A Mac app is a folder, yet it is launched as one item and must not be searched like a
    // project. The suffix in capitals has to count as well.
    project.folder("Timer.APP/Contents");
    const Detection detection = ProjectDetector::detect(project.path("Timer.APP"));
    EXPECT_EQ(detection.launch, Launch::existing({LaunchKind::file, project.path("Timer.APP")}));
    EXPECT_EQ(detection.findings, QStringList{QStringLiteral("Mac app: Timer.APP")});
    EXPECT_EQ(detection.category, ImletCategory::app);
}

TEST(FolderDetection, ListingIsInCodePointOrder)
{
    Project project;
    // Written in an order other than the expected one. In UTF-16, U+1F600 starts with the unit
    // D83D, which is below FF41, so a plain QString comparison would put it before U+FF41.
    for (const char *name : {"b", "README.md", "readme.txt", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xef\xbd\x81", "A"})
        project.write(QString::fromUtf8(name), "");
    // U+FF41 sorts before U+1F600 by code point, after it in UTF-16.
    EXPECT_EQ(ProjectDetector::listing(project.root()),
              (QStringList{"A", "README.md", "b", "readme.txt", QStringLiteral("\u00e9"), QStringLiteral("\uff41"),
                           QString::fromUtf8("\xf0\x9f\x98\x80")}));
}

TEST(FolderDetection, Texts)
{
    // Dashes, underscores and blanks separate words, and the first letter of a word is raised
    // while the others stay, so "API" keeps its capitals. A name without separators is left as it
    // is, "@scope/" is dropped, and "--" has no words in it and is returned unchanged.
    const std::pair<QString, QString> names[] = {
        {"my-cool_app", "My Cool App"}, {"API-server", "API Server"}, {"myApp", "myApp"},
        {"@scope/web-ui", "Web Ui"},    {"--", "--"},                 {"élan vital", "Élan Vital"},
    };
    for (const auto &[raw, pretty] : names)
        EXPECT_EQ(ProjectDetector::prettyName(raw), pretty) << raw.toStdString();

    // The heading and the picture are skipped. Line end, tab and trailing blanks shrink to one
    // blank, and "three" is left out as a new paragraph.
    EXPECT_EQ(ProjectDetector::readmeDescription(QStringLiteral("# T\n![b](x)\n\nOne\r\n\ttwo  \n\nthree")),
              QStringLiteral("One two"));
    // Headings and table lines are no description, so nothing is returned rather than an empty
    // text.
    EXPECT_FALSE(ProjectDetector::readmeDescription(QStringLiteral("# Only a heading\n\n| table |\n")));
    const QString longText = QString(300, QLatin1Char('a'));
    // Of 300 characters 217 stay, followed by the ellipsis, which makes 218.
    EXPECT_EQ(ProjectDetector::readmeDescription(longText), QString(217, QLatin1Char('a')) + QStringLiteral("…"));
    const QString exact = QString(220, QLatin1Char('b'));
    // A text of exactly 220 characters is not shortened, although a cut text is shorter than that.
    EXPECT_EQ(ProjectDetector::readmeDescription(exact), exact);
}

} // namespace
