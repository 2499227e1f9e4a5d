/*
 * Derives what the update window shows from a small stored state: the screen, the offered item,
 * the ready flag and the progress figures. The setters store a value and emit the single changed
 * signal, on which QML reads its bound properties again. The getters cache nothing and work out
 * their answer on each call, giving an empty, false or negative value on screens they do not apply
 * to. The release notes take a longer path, from HTML through releaseNotesText() to the maps
 * noteLines() returns.
 */
#include "UpdateModel.h"

#include <QRegularExpression>

#include <cmath>

// Works by replacements whose order matters. Block tags become line breaks before the general rule
// drops the remaining tags, and entities are read after that, so "&lt;b&gt;" ends as the visible
// text "<b>" instead of being removed as a tag.
QList<ReleaseNoteLine> releaseNotesText(const QString &html)
{
    const auto pattern = [](const char *text) {
        return QRegularExpression(QString::fromLatin1(text), QRegularExpression::CaseInsensitiveOption);
    };
    QString text = html;
    // Line breaks in HTML source are only white space. Clearing them leaves '\n' free to mark the
    // breaks made below, and lets "." match a heading written over several source lines.
    text.replace('\n', ' ');
    // The control characters keep a heading recognisable after the split: "<h2>New</h2>" becomes
    // U+0001, "New", U+0002 on a line of its own.
    text.replace(pattern("<h[1-6][^>]*>(.*?)</h[1-6]>"), QStringLiteral("\n\u0001\\1\u0002\n"));
    text.replace(pattern("<li[^>]*>"), QStringLiteral("\n• "));
    text.replace(pattern("<br\\s*/?>|</(p|ul|ol|div|li)>"), QStringLiteral("\n"));
    text.replace(QRegularExpression("<[^>]+>"), QString());
    text.replace("&nbsp;", " ");
    text.replace("&lt;", "<");
    text.replace("&gt;", ">");
    text.replace("&quot;", "\"");
    text.replace("&#39;", "'");
    // Last, so "&amp;lt;" stays the text "&lt;".
    text.replace("&amp;", "&");

    QList<ReleaseNoteLine> lines;
    for (QString piece : text.split('\n')) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        while (start < end && (piece[start] == ' ' || piece[start] == '\t'))
            ++start;
        while (end > start && (piece[end - 1] == ' ' || piece[end - 1] == '\t'))
            --end;
        piece = piece.mid(start, end - start);
        if (piece.isEmpty())
            continue;
        // Cuts off the two markers: U+0001, "New", U+0002 is five characters, and mid(1, 3) gives
        // "New".
        if (piece.startsWith(QChar(0x0001)))
            lines.append({piece.mid(1, piece.size() - 2), true});
        else
            lines.append({piece, false});
    }
    return lines;
}

UpdateModel::UpdateModel(QString currentVersion, QString currentBuild, QObject *parent)
    : QObject(parent)
    , m_currentVersion(std::move(currentVersion))
    , m_currentBuild(std::move(currentBuild))
{
}

namespace {

// Counts 1024 × 1024 bytes to the megabyte, so 1572864 bytes read "1.5 MB".
QString megabytes(quint64 bytes)
{
    return QString::asprintf("%.1f MB", double(bytes) / 1048576.0);
}

}

// Adds the offered build only when the version equals the running one, since the version alone
// would then look like no update: "Imlet 2.3 (58) is ready".
QString UpdateModel::foundTitle(const UpdateItem &item, bool ready, const QString &currentVersion)
{
    QString version = item.version;
    if (item.version == currentVersion)
        version += QString(" (%1)").arg(item.build);
    return QString("Imlet ") + version + (ready ? " is ready to install" : " is ready");
}

// Follows the same rule as foundTitle() but with the running build, so the two can be told apart:
// "You have 2.3 (57) · 1.5 MB". A length of zero leaves the size out.
QString UpdateModel::foundSubtitle(const UpdateItem &item, const QString &currentVersion, const QString &currentBuild)
{
    QString text = "You have " + currentVersion;
    if (item.version == currentVersion)
        text += QString(" (%1)").arg(currentBuild);
    if (item.downloadLength > 0)
        text += " · " + megabytes(item.downloadLength);
    return text;
}

// Cuts the percentage down instead of rounding, so 999 of 1000 bytes read 99%. Half of 3145728
// bytes gives "50%  ·  1.5 MB of 3.0 MB". An expected size of zero gives no text, which also
// avoids the division.
QString UpdateModel::downloadText(quint64 received, quint64 expected)
{
    if (expected == 0)
        return {};
    const double fraction = std::min(1.0, double(received) / double(expected));
    return QString("%1%  ·  %2 of %3").arg(int(std::trunc(fraction * 100))).arg(megabytes(received), megabytes(expected));
}

// Replaces screen, item and ready flag together: a caller that leaves out the item clears the
// stored one. The progress figures stay as they are until resetProgress().
void UpdateModel::show(Screen screen, std::optional<UpdateItem> item, bool ready)
{
    m_screen = screen;
    m_item = std::move(item);
    m_ready = ready;
    emit changed();
}

void UpdateModel::setExpected(quint64 bytes)
{
    m_expected = bytes;
    emit changed();
}

// Takes the size of the newest chunk, not a running total.
void UpdateModel::addReceived(quint64 bytes)
{
    m_received += bytes;
    emit changed();
}

void UpdateModel::setExtraction(std::optional<double> fraction)
{
    m_extraction = fraction;
    emit changed();
}

void UpdateModel::resetProgress()
{
    m_expected = 0;
    m_received = 0;
    m_extraction.reset();
    emit changed();
}

// Signals only on a real change, as std::exchange returns the old value. It does not call
// autoInstallWritten; that is left to userSetAutoInstall(), so setting the value from code is not
// reported as the user's choice.
void UpdateModel::setAutoInstall(bool on)
{
    if (std::exchange(m_autoInstall, on) != on)
        emit changed();
}

void UpdateModel::setHasUpdater(bool has)
{
    if (std::exchange(m_hasUpdater, has) != has)
        emit changed();
}

void UpdateModel::userSetAutoInstall(bool on)
{
    setAutoInstall(on);
    if (autoInstallWritten)
        autoInstallWritten(on);
}

void UpdateModel::learnMore()
{
    if (m_item && m_item->infoURL.isValid())
        emit learnMoreRequested(m_item->infoURL);
}

QString UpdateModel::screenName() const
{
    switch (m_screen) {
    case Screen::found:
        return "found";
    case Screen::downloading:
        return "downloading";
    case Screen::checking:
        return "checking";
    case Screen::extracting:
        return "extracting";
    case Screen::readyToInstall:
        return "readyToInstall";
    case Screen::installing:
        return "installing";
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new screen is not handled above.
    return {};
}

QString UpdateModel::title() const
{
    switch (m_screen) {
    case Screen::found:
        return m_item ? foundTitle(*m_item, m_ready, m_currentVersion) : QString();
    case Screen::downloading:
        // Trimming removes the space left at the end when there is no item.
        return (QString("Downloading Imlet ") + (m_item ? m_item->version : QString())).trimmed();
    case Screen::checking:
        return "Checking for updates…";
    case Screen::extracting:
        return "Preparing update…";
    case Screen::readyToInstall:
        return "Ready to install";
    case Screen::installing:
        return "Installing…";
    }
    return {};
}

QString UpdateModel::subtitle() const
{
    if (m_screen == Screen::found && m_item)
        return foundSubtitle(*m_item, m_currentVersion, m_currentBuild);
    if (m_screen == Screen::readyToInstall)
        return "Imlet will restart to finish.";
    return {};
}

// Received bytes may exceed the expected size, so the fraction is capped at 1. While the size or
// the extraction fraction is unknown, the bar is indeterminate.
double UpdateModel::progress() const
{
    switch (m_screen) {
    case Screen::checking:
    case Screen::installing:
        return -1;
    case Screen::downloading:
        return m_expected == 0 ? -1 : std::min(1.0, double(m_received) / double(m_expected));
    case Screen::extracting:
        return m_extraction ? std::clamp(*m_extraction, 0.0, 1.0) : -1;
    case Screen::found:
    case Screen::readyToInstall:
        return -2;
    }
    return -2;
}

QString UpdateModel::progressText() const
{
    return m_screen == Screen::downloading ? downloadText(m_received, m_expected) : QString();
}

bool UpdateModel::hasNotes() const
{
    return m_screen == Screen::found && m_item && !m_item->releaseNotesHTML.isEmpty();
}

QVariantList UpdateModel::noteLines() const
{
    QVariantList lines;
    if (!hasNotes())
        return lines;
    for (const ReleaseNoteLine &line : releaseNotesText(m_item->releaseNotesHTML)) {
        // The bullet character is taken off the text and reported as a flag instead.
        const bool bullet = line.text.startsWith(QStringLiteral("• "));
        lines.append(QVariantMap{{"text", bullet ? line.text.mid(2) : line.text},
                                 {"heading", line.isHeading},
                                 {"bullet", bullet}});
    }
    return lines;
}

bool UpdateModel::showsSwitch() const
{
    return m_screen == Screen::found && m_item && !m_item->informationOnly && m_hasUpdater;
}

// An information-only item has nothing to install, so its button just closes, whatever the ready
// flag says.
QString UpdateModel::primaryTitle() const
{
    switch (m_screen) {
    case Screen::found:
        if (!m_item)
            return {};
        if (m_item->informationOnly)
            return "Close";
        return m_ready ? "Install & Restart" : "Update";
    case Screen::readyToInstall:
        return "Install & Restart";
    default:
        return {};
    }
}

// Extracting and installing fall to the default and offer no way to cancel.
QString UpdateModel::secondaryTitle() const
{
    switch (m_screen) {
    case Screen::checking:
    case Screen::downloading:
        return "Cancel";
    case Screen::found:
        return m_item && !m_item->informationOnly ? "Later" : QString();
    case Screen::readyToInstall:
        return "Later";
    default:
        return {};
    }
}

bool UpdateModel::showsSkip() const
{
    return m_screen == Screen::found && m_item && !m_item->informationOnly;
}

bool UpdateModel::showsLearnMore() const
{
    return m_screen == Screen::found && m_item && m_item->informationOnly && m_item->infoURL.isValid();
}
