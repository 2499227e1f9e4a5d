/*
 * Works out how a project folder starts by trying one kind of evidence after another and stopping
 * at the first that fits: a .command script, package.json, a Python entry file, a Compose file,
 * then index.html. detectFolder() lists the folder once and shares that list with nodeLaunch() and
 * pythonLaunch(), which return a plan, or nothing to let the next kind be tried. README text, git
 * branch and icon are gathered before this chain, so each outcome carries them. Start commands are
 * only composed as text here, and they use relative paths, so they have to run in the project
 * folder.
 */
#include "ProjectDetector.h"

#include "ProjectFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace ProjectDetector {

namespace {

// Searched in this order, so the first name here that the folder holds wins, whatever order the
// listing has.
const QStringList kComposeFiles = {
    QStringLiteral("docker-compose.yml"),
    QStringLiteral("docker-compose.yaml"),
    QStringLiteral("compose.yml"),
    QStringLiteral("compose.yaml"),
};
// In order of preference: a package with both "start" and "dev" is started with "dev".
const QStringList kPackageScripts = {
    QStringLiteral("dev"), QStringLiteral("start"), QStringLiteral("serve"), QStringLiteral("preview"),
};
const QStringList kPythonEntries = {
    QStringLiteral("app.py"), QStringLiteral("main.py"), QStringLiteral("streamlit_app.py"), QStringLiteral("server.py"),
};

// The root folder already ends in a slash, which must not be doubled.
QString inFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A missing key and a value of another type, such as a number, both give nothing.
std::optional<QString> textMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// `address` is empty when the framework is recognised but no port is assumed for it, as with
// Express.
struct Framework {
    QString name;
    std::optional<QString> address;
};

// The order of the tests matters, because one package can match several. A SvelteKit project
// normally depends on Vite as well, so testing Vite first would hide it. `scriptText` is the text
// of the script chosen to run, which can reveal Next.js or Vite even when neither is listed as a
// dependency.
std::optional<Framework> nodeFramework(const QJsonObject &package, const QString &scriptText)
{
    // A member that is absent or not an object counts as an empty list, so an odd package.json
    // still goes through the tests.
    auto keysOf = [&](const QString &member) {
        const QJsonValue value = package.value(member);
        return value.isObject() ? value.toObject().keys() : QStringList();
    };
    const QStringList dependencies = keysOf(QStringLiteral("dependencies")) + keysOf(QStringLiteral("devDependencies"));
    auto names = [&](const char *dependency) { return dependencies.contains(QLatin1String(dependency)); };
    if (names("next") || scriptText.contains(QLatin1String("next")))
        return Framework{QStringLiteral("Next.js"), QStringLiteral("localhost:3000")};
    if (names("astro"))
        return Framework{QStringLiteral("Astro"), QStringLiteral("localhost:4321")};
    if (names("@sveltejs/kit"))
        return Framework{QStringLiteral("SvelteKit"), QStringLiteral("localhost:5173")};
    if (names("vite") || scriptText.contains(QLatin1String("vite")))
        return Framework{QStringLiteral("Vite"), QStringLiteral("localhost:5173")};
    if (names("react-scripts"))
        return Framework{QStringLiteral("Create React App"), QStringLiteral("localhost:3000")};
    if (names("express"))
        return Framework{QStringLiteral("Express"), std::nullopt};
    return std::nullopt;
}

} // namespace

// Gives a plan only when package.json parses to an object and has one of the scripts in
// kPackageScripts. Otherwise the caller goes on to the other kinds of project.
std::optional<NodeLaunch> nodeLaunch(const QString &folder, const QStringList &files)
{
    // Over the limit or unreadable counts as no package, like malformed JSON.
    const auto bytes = ProjectFiles::read(inFolder(folder, QStringLiteral("package.json")));
    if (!bytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject package = document.object();

    QJsonObject scripts;
    const QJsonValue scriptsValue = package.value(QStringLiteral("scripts"));
    if (scriptsValue.isObject()) {
        const QJsonObject object = scriptsValue.toObject();
        // One value that isn't text discards the whole table, so no script is found and the
        // package gives no plan.
        const bool allTexts = std::all_of(object.begin(), object.end(), [](const QJsonValue &v) { return v.isString(); });
        if (allTexts)
            scripts = object;
    }
    // Searches the preference list, not the package's scripts, because a JSON object's keys carry
    // no order of preference.
    const auto chosen = std::find_if(kPackageScripts.begin(), kPackageScripts.end(),
                                     [&](const QString &name) { return scripts.contains(name); });
    if (chosen == kPackageScripts.end())
        return std::nullopt;

    // The lock file tells which manager the project uses. With several, pnpm goes before yarn and
    // yarn before bun; with none, npm stays.
    QString manager = QStringLiteral("npm");
    if (files.contains(QLatin1String("pnpm-lock.yaml")))
        manager = QStringLiteral("pnpm");
    else if (files.contains(QLatin1String("yarn.lock")))
        manager = QStringLiteral("yarn");
    else if (files.contains(QLatin1String("bun.lockb")) || files.contains(QLatin1String("bun.lock")))
        manager = QStringLiteral("bun");

    NodeLaunch plan;
    plan.script = manager + QStringLiteral(" run ") + *chosen;
    // Installs only when there is no node_modules folder yet. For yarn and "dev" the two lines are
    // `[ -d node_modules ] || yarn install` and `yarn run dev`.
    plan.command = QStringLiteral("[ -d node_modules ] || ") + manager + QStringLiteral(" install\n") + plan.script;
    if (const auto framework = nodeFramework(package, scripts.value(*chosen).toString())) {
        plan.framework = framework->name;
        plan.address = framework->address;
    }
    plan.name = textMember(package, QStringLiteral("name"));
    plan.description = textMember(package, QStringLiteral("description"));
    return plan;
}

// Looks for a known framework in the usual entry files. A file that shows none is passed over, so
// a folder with just a plain main.py gives nothing.
std::optional<PythonLaunch> pythonLaunch(const QString &folder, const QStringList &files)
{
    // A file that can't be read counts as empty. The two texts are simply joined, since they are
    // only searched for one word.
    const QString dependencies = ProjectFiles::readText(inFolder(folder, QStringLiteral("requirements.txt"))).value_or(QString())
        + ProjectFiles::readText(inFolder(folder, QStringLiteral("pyproject.toml"))).value_or(QString());
    const bool streamlitDependency = dependencies.toLower().contains(QLatin1String("streamlit"));

    // The activation line has to come first, so that `streamlit`, `uvicorn` and `python3` are the
    // ones of the project's environment. When both folders exist, .venv wins.
    QString prefix;
    if (files.contains(QLatin1String(".venv")))
        prefix = QStringLiteral("source .venv/bin/activate\n");
    else if (files.contains(QLatin1String("venv")))
        prefix = QStringLiteral("source venv/bin/activate\n");

    for (const QString &file : kPythonEntries) {
        if (!files.contains(file))
            continue;
        const QString text = ProjectFiles::readText(inFolder(folder, file)).value_or(QString());
        // uvicorn takes a module name, not a file name: "main.py" becomes "main", and the command
        // `uvicorn main:app --reload`.
        const QString module = QFileInfo(file).completeBaseName();
        // A streamlit dependency settles the matter for the first entry file present, whatever
        // that file imports. The headless option keeps Streamlit from opening a browser window of
        // its own.
        if (text.contains(QLatin1String("import streamlit")) || streamlitDependency)
            return PythonLaunch{prefix + QStringLiteral("streamlit run ") + file + QStringLiteral(" --server.headless true"),
                                file, QStringLiteral("Streamlit"), QStringLiteral("localhost:8501")};
        if (text.contains(QLatin1String("FastAPI(")))
            return PythonLaunch{prefix + QStringLiteral("uvicorn ") + module + QStringLiteral(":app --reload"), file,
                                QStringLiteral("FastAPI"), QStringLiteral("localhost:8000")};
        if (text.contains(QLatin1String("Flask(")))
            return PythonLaunch{prefix + QStringLiteral("python3 ") + file, file, QStringLiteral("Flask"),
                                QStringLiteral("localhost:5000")};
        if (text.contains(QLatin1String("gradio")))
            return PythonLaunch{prefix + QStringLiteral("python3 ") + file, file, QStringLiteral("Gradio"),
                                QStringLiteral("localhost:7860")};
    }
    return std::nullopt;
}

// Everything set before the first return is shared by all outcomes; each branch then adds its
// launch and origins and puts its own findings in front.
Detection detectFolder(const QString &path)
{
    // Without a trailing slash, fileName() below gives the folder's name, and the prefix cut from
    // the icon's path matches.
    const QString folder = QDir::cleanPath(path);
    const QStringList files = listing(folder);

    Detection detection;
    detection.name = prettyName(QFileInfo(folder).fileName());
    detection.projectPath = folder;
    // Stands until a branch below finds something better, so a folder without any evidence still
    // has a reason to show.
    detection.launch = Detection::Launch::unclear(QStringLiteral("No clear start command found."));
    detection.category = ImletCategory::app;
    detection.source = source(folder);

    // Matches any letter case and ending, such as "README.md" or "readme.txt", and takes the first
    // in the listing.
    const auto readme = std::find_if(files.begin(), files.end(),
                                     [](const QString &name) { return name.toLower().startsWith(QLatin1String("readme")); });
    if (readme != files.end()) {
        // When there is no text or no description in it, the summary stays empty, which lets
        // package.json supply one further down.
        if (const auto text = ProjectFiles::readText(inFolder(folder, *readme))) {
            if (const auto description = readmeDescription(*text)) {
                detection.summary = *description;
                detection.origins.insert(QStringLiteral("Description"), QStringLiteral("README"));
            }
        }
    }

    if (const auto branch = gitBranch(folder)) {
        detection.gitBranch = branch;
        detection.findings.append(QStringLiteral("Git repo on ") + *branch);
    }

    if (const auto icon = findIcon(folder, files)) {
        detection.iconPath = icon;
        QString shown = *icon;
        // Shows the path from the project folder on: "/work/app/assets/icon.png" in "/work/app"
        // becomes "assets/icon.png".
        shown.remove(folder + QLatin1Char('/'));
        detection.findings.append(QStringLiteral("Icon: ") + shown);
    }

    QStringList scripts;
    for (const QString &name : files) {
        if (name.toLower().endsWith(QLatin1String(".command")))
            scripts.append(name);
    }
    // The listing is in code-point order already, the order the scripts are
    // chosen in; QString's own comparison would be UTF-16 order.
    if (!scripts.isEmpty()) {
        // A script whose name begins with "start" goes before the others; without one, the first
        // in the listing is taken.
        const auto start = std::find_if(scripts.begin(), scripts.end(),
                                        [](const QString &name) { return name.toLower().startsWith(QLatin1String("start")); });
        const QString chosen = start != scripts.end() ? *start : scripts.first();
        detection.launch = Detection::Launch::existing({LaunchKind::command, inFolder(folder, chosen)});
        detection.origins.insert(QStringLiteral("Starts with"), chosen);
        // Put in front, because the branch and icon lines are already in the list and the way it
        // starts should be read first.
        detection.findings.prepend(QStringLiteral("Start script: ") + chosen);
        return detection;
    }

    // A package.json without a usable script does not end the search; the Python, Compose and
    // static page tests still follow.
    if (files.contains(QLatin1String("package.json"))) {
        if (const auto plan = nodeLaunch(folder, files)) {
            detection.launch = Detection::Launch::newScript(plan->command);
            detection.framework = plan->framework;
            detection.expectedAddress = plan->address;
            // A package name that isn't empty replaces the one taken from the folder, and its
            // origin is noted along with it.
            if (plan->name && !plan->name->isEmpty()) {
                detection.name = prettyName(*plan->name);
                detection.origins.insert(QStringLiteral("Name"), QStringLiteral("package.json"));
            }
            // The README's description goes first; the one in package.json only fills a gap.
            if (detection.summary.isEmpty() && plan->description && !plan->description->isEmpty()) {
                detection.summary = *plan->description;
                detection.origins.insert(QStringLiteral("Description"), QStringLiteral("package.json"));
            }
            detection.origins.insert(QStringLiteral("Starts with"), QStringLiteral("package.json"));
            if (plan->address)
                detection.origins.insert(QStringLiteral("Opens at"), plan->framework.value_or(QStringLiteral("package.json")));
            // The two lines are prepended in reverse, so "Found package.json · Vite app" ends up
            // above "Start command: npm run dev", with the branch and icon lines after them.
            detection.findings.prepend(QStringLiteral("Start command: ") + plan->script);
            detection.findings.prepend(plan->framework ? QStringLiteral("Found package.json · ") + *plan->framework + QStringLiteral(" app")
                                                       : QStringLiteral("Found package.json"));
            return detection;
        }
    }

    // Needs no test of the listing first, as pythonLaunch() looks for the entry files itself.
    if (const auto plan = pythonLaunch(folder, files)) {
        detection.launch = Detection::Launch::newScript(plan->command);
        detection.framework = plan->framework;
        detection.expectedAddress = plan->address;
        detection.origins.insert(QStringLiteral("Starts with"), plan->file);
        if (plan->address)
            detection.origins.insert(QStringLiteral("Opens at"), plan->framework);
        detection.findings.prepend(QStringLiteral("Found ") + plan->file + QStringLiteral(" · ") + plan->framework + QStringLiteral(" app"));
        return detection;
    }

    const auto compose = std::find_if(kComposeFiles.begin(), kComposeFiles.end(),
                                      [&](const QString &name) { return files.contains(name); });
    if (compose != kComposeFiles.end()) {
        // No expected address is set, since the Compose file is only found by name and its ports
        // are not read.
        detection.launch = Detection::Launch::newScript(QStringLiteral("docker compose up"));
        detection.framework = QStringLiteral("Docker Compose");
        detection.origins.insert(QStringLiteral("Starts with"), *compose);
        detection.findings.prepend(QStringLiteral("Found ") + *compose);
        return detection;
    }

    // Comes after the project kinds above, as an index.html is often just a part of one. On its
    // own the page is opened as a file, with no start command.
    if (files.contains(QLatin1String("index.html"))) {
        detection.launch = Detection::Launch::existing({LaunchKind::file, inFolder(folder, QStringLiteral("index.html"))});
        detection.origins.insert(QStringLiteral("Opens"), QStringLiteral("index.html"));
        detection.findings.prepend(QStringLiteral("Static page: index.html"));
        return detection;
    }

    // From here on nothing can be started; the tests only choose a more helpful reason. Python
    // files are checked first, so a folder with both kinds gets the Python sentence, and one with
    // neither keeps the reason set at the top.
    auto any = [&](auto test) { return std::any_of(files.begin(), files.end(), test); };
    if (any([](const QString &name) { return name.endsWith(QLatin1String(".py")); }))
        detection.launch = Detection::Launch::unclear(QStringLiteral("We found Python files but no clear start command."));
    else if (any([](const QString &name) {
                 return name.endsWith(QLatin1String(".xcodeproj")) || name == QLatin1String("Package.swift");
             }))
        detection.launch = Detection::Launch::unclear(
            QStringLiteral("This looks like a Swift or Xcode project; pick the built app or ask AI."));
    detection.findings.prepend(QStringLiteral("No start command found"));
    return detection;
}

} // namespace ProjectDetector
