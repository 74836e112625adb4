/*
 * deliver() copies a little-endian block, converts it to the stream's byte order and passes it to
 * the handler while holding the mutex. play() runs a producer thread that feeds a buffer through
 * deliver(). stop() sets the stopped flag, joins the producer unless it is called from that
 * thread, then takes the mutex once. The destructor calls stop() before onDestroyed.
 */
#include "doubles/FakeAudioCaptureStream.h"

#include <QMutexLocker>

#include <chrono>

FakeAudioCaptureStream::FakeAudioCaptureStream(const AudioCapture::Format& format, bool corked,
                                               AudioCapture::BlockHandler handler)
    : m_format(format), m_handler(std::move(handler)), m_corked(corked)
{
}

FakeAudioCaptureStream::~FakeAudioCaptureStream()
{
    stop();
    if (onDestroyed)
        onDestroyed(this);
}

bool FakeAudioCaptureStream::setCorked(bool corked, int* status)
{
    if (refuseCork || m_stopped) {
        if (status)
            *status = -1;
        return false;
    }
    m_corked = corked;
    return true;
}

void FakeAudioCaptureStream::stop()
{
    m_stopped = true;
    // Joining its own thread would throw, so a stop() from inside the producer only sets the flag.
    if (m_producer.joinable() && m_producer.get_id() != std::this_thread::get_id())
        m_producer.join();
    // Waits for a block being handed on right now.
    QMutexLocker lock(&m_mutex);
}

bool FakeAudioCaptureStream::deliver(const QByteArray& littleEndianBlock)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopped || m_corked)
        return false;
    QByteArray block = littleEndianBlock;
    if (m_format.byteOrder == AudioCapture::ByteOrder::BigEndian) {
        // Swaps each byte pair; with a 5-byte block, bytes 0-1 and 2-3 swap and byte 4 stays.
        for (qsizetype i = 0; i + 1 < block.size(); i += 2)
            std::swap(block[i], block[i + 1]);
    }
    if (m_handler)
        m_handler(block);
    return true;
}

void FakeAudioCaptureStream::play(const QByteArray& pcm, int blockBytes, bool realTime)
{
    m_played = false;
    m_producer = std::thread([this, pcm, blockBytes, realTime]() {
        using namespace std::chrono;
        // At 16000 Hz with 2-byte frames this is 32000 bytes a second, so the first 640-byte block
        // is due 20 ms after begin.
        const double bytesPerSecond = double(m_format.sampleRate) * m_format.bytesPerFrame();
        const auto begin = steady_clock::now();
        qsizetype offset = 0;
        while (offset < pcm.size() && !m_stopped) {
            const QByteArray block = pcm.mid(offset, blockBytes);
            if (realTime) {
                // Each block is handed on once the time it covers has passed.
                const auto due = begin + duration_cast<steady_clock::duration>(duration<double>(
                                             double(offset + block.size()) / bytesPerSecond));
                std::this_thread::sleep_until(due);
            }
            if (m_stopped)
                break;
            // A corked block is skipped rather than retried, while a block refused for any other
            // reason leaves offset where it is.
            if (deliver(block) || m_corked)
                offset += block.size();
            if (!realTime)
                std::this_thread::yield();
        }
        m_played = offset >= pcm.size();
    });
}
