#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// An AIFF file of signed 16-bit PCM written through libsndfile. Not thread-safe: one
// writer is used from one thread at a time.
class AiffFileWriter
{
public:
    // Creates or replaces `path` (mode 0600). Nothing, with `error` and `status` (the
    // library's error number, or errno) filled, when the file cannot be made.
    static std::unique_ptr<AiffFileWriter> create(const QString& path, int sampleRate, int channels,
                                                  QString* error, int* status);
    ~AiffFileWriter();
    AiffFileWriter(const AiffFileWriter&) = delete;
    AiffFileWriter& operator=(const AiffFileWriter&) = delete;

    // Appends whole frames given as big-endian 16-bit samples; false with `status` filled
    // when the file takes fewer.
    bool appendBigEndianFrames(const QByteArray& bytes, int* status);
    // Writes the header's final sizes and closes the file.
    void close();

private:
    AiffFileWriter(void* file, int channels);

    void* m_file; // SNDFILE*
    int m_channels;
};
