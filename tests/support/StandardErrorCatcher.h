#pragma once

#include <QString>
#include <QTemporaryFile>

// Whatever reaches the process's standard error while it lives, from Qt,
// a C library or anyone else.
class StandardErrorCatcher
{
public:
    StandardErrorCatcher();
    ~StandardErrorCatcher();
    StandardErrorCatcher(const StandardErrorCatcher &) = delete;
    StandardErrorCatcher &operator=(const StandardErrorCatcher &) = delete;

    // What was written; standard error goes back to where it was.
    QString text();

private:
    void restore();

    QTemporaryFile m_file;
    int m_saved = -1;
};
