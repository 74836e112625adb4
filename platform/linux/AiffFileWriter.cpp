/*
 * Writes 16-bit PCM AIFF audio through libsndfile. create() opens the path with a descriptor of
 * its own and hands it to libsndfile. appendBigEndianFrames() turns big-endian byte pairs into
 * native samples and writes them as frames. close() finishes the file; the destructor calls it, so
 * a writer that is simply dropped still finishes its file, and a second close() does nothing.
 */
#include "platform/linux/AiffFileWriter.h"

#include <QFile>

#include <sndfile.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

AiffFileWriter::AiffFileWriter(void* file, int channels) : m_file(file), m_channels(channels) {}

AiffFileWriter::~AiffFileWriter()
{
    close();
}

std::unique_ptr<AiffFileWriter> AiffFileWriter::create(const QString& path, int sampleRate, int channels,
                                                       QString* error, int* status)
{
    const QByteArray native = QFile::encodeName(path);
    // O_TRUNC empties a file that already exists, but the 0600 mode applies only to a new file,
    // hence the fchmod for one that existed before.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *status = errno;
        *error = QStringLiteral("cannot write %1: %2").arg(path, qt_error_string(errno));
        return nullptr;
    }
    ::fchmod(fd, 0600);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    // SF_TRUE hands the descriptor to libsndfile, so sf_close() closes it later; when this open
    // fails, the code closes the descriptor itself.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        *status = sf_error(nullptr);
        *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(sf_strerror(nullptr)));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<AiffFileWriter>(new AiffFileWriter(file, channels));
}

bool AiffFileWriter::appendBigEndianFrames(const QByteArray& bytes, int* status)
{
    if (!m_file)
        return false;
    const qsizetype samples = bytes.size() / 2;
    std::vector<short> native(static_cast<size_t>(samples));
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < samples; ++i)
        native[size_t(i)] = short((raw[2 * i] << 8) | raw[2 * i + 1]);
    // Samples left over after the last whole frame are converted but not written: 7 samples on 2
    // channels give 3 frames.
    const sf_count_t frames = samples / m_channels;
    const sf_count_t written = sf_writef_short(static_cast<SNDFILE*>(m_file), native.data(), frames);
    if (written != frames) {
        if (status)
            *status = sf_error(static_cast<SNDFILE*>(m_file));
        return false;
    }
    return true;
}

void AiffFileWriter::close()
{
    if (!m_file)
        return;
    sf_close(static_cast<SNDFILE*>(m_file));
    m_file = nullptr;
}
