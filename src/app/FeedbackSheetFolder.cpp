#include "FeedbackSheetFolder.h"

#include "AtomicFile.h"
#include "PrivateFolder.h"
#include "XdgPaths.h"

#include <QDir>

namespace {

// `path` as a folder of ours that nobody else may enter: made 0700, or one
// that already is such a folder. Whatever else stands there (a link, a
// file, someone else's folder) is left alone and not used.
bool makeOwnFolder(const QString &path)
{
    return AtomicFile::makePrivateFolder(path) && isPrivateFolder(path, OthersMay::nothing);
}

}


FeedbackSheetFolder::FeedbackSheetFolder()
{
    if (const QString runtime = XdgPaths::runtimeDir(); !runtime.isEmpty()) {
        const QString candidate = runtime + QLatin1Char('/') + name;
        if (makeOwnFolder(candidate)) {
            m_path = candidate;
            return;
        }
    }
    m_private = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/imlet-XXXXXX"));
    if (!m_private->isValid()) {
        m_private.reset();
        return;
    }
    const QString inside = m_private->path() + QLatin1Char('/') + name;
    if (makeOwnFolder(inside))
        m_path = inside;
}

FeedbackSheetFolder::~FeedbackSheetFolder()
{
    if (m_private) {
        m_private->remove();
        return;
    }
    // Removing through a link that took the folder's place would empty
    // whatever it leads to.
    if (!m_path.isEmpty() && isPrivateFolder(m_path, OthersMay::nothing))
        QDir(m_path).removeRecursively();
}
