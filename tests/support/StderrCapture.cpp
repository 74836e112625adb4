/*
 * Points file descriptor 2 at a temporary file for the object's lifetime and restores the saved
 * descriptor afterwards.
 */
#include "support/StderrCapture.h"

#include <cstdio>
#include <unistd.h>

StderrCapture::StderrCapture()
{
    if (!m_file.open())
        return;
    // Flushing first sends earlier buffered output to the real stderr.
    std::fflush(stderr);
    m_saved = ::dup(2);
    ::dup2(m_file.handle(), 2);
}

StderrCapture::~StderrCapture()
{
    if (m_saved >= 0) {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
}

QByteArray StderrCapture::text()
{
    std::fflush(stderr);
    // A separate reader opened by name leaves m_file itself untouched.
    QFile reader(m_file.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return QByteArray();
    return reader.readAll();
}
