#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Sends this process's stderr (file descriptor 2) to a temporary file while it lives;
// text() reads what was written so far.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    QByteArray text();

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};
