#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The folder in which the feedback sheet waits for the picture of a page:
// "ImletFeedback" in the user's runtime folder, which nobody else can enter,
// else inside a private temporary folder of its own, since the system's
// temporary folder is shared by every user. It goes, with whatever it
// holds, when this goes.
class FeedbackSheetFolder
{
public:
    static constexpr QLatin1StringView name{"ImletFeedback"};

    FeedbackSheetFolder();
    ~FeedbackSheetFolder();
    FeedbackSheetFolder(const FeedbackSheetFolder &) = delete;
    FeedbackSheetFolder &operator=(const FeedbackSheetFolder &) = delete;

    // Empty when no folder could be made.
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_private;
};
