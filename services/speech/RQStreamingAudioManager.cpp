/*
 * Builds the capture and the audio sender of a streaming driver and routes the socket client's
 * results to dealReaultWithState(). The constructor must run initKXAudioManager() first, because
 * begin(), stop() and the header's accessors all dereference m_sender or m_captureAudio. A stream
 * runs begin(), which writes the start line, calls the caller's connect and then starts the
 * sender. It ends with stop(), which hands the rest over to the sender's finish().
 */
#include "services/speech/RQStreamingAudioManager.h"

#include "services/speech/RQStreamingSocket.h"

#include <QLoggingCategory>

RQStreamingAudioManager::RQStreamingAudioManager(AudioCapture& capture,
                                                 const RQAudioStreamSender::Timing& timing,
                                                 RQStreamingSocket& socket, const QLoggingCategory& log,
                                                 const Lines& lines, QObject* parent)
    : QObject(parent), m_log(log), m_lines(lines)
{
    // The iFlytek driver, the one with a stop line, also writes the lengths it sends.
    initKXAudioManager(capture, timing, socket, !lines.stop.isEmpty());
}

void RQStreamingAudioManager::initKXAudioManager(AudioCapture& capture,
                                                 const RQAudioStreamSender::Timing& timing,
                                                 RQStreamingSocket& socket, bool logLengths)
{
    // The capture is made before the sender, which takes a reference to it. Because m_captureAudio
    // is declared before m_sender, the sender is also destroyed first.
    m_captureAudio = RQAVCaptureAudio::initAVCapture(capture);
    m_sender =
        std::make_unique<RQAudioStreamSender>(timing, *m_captureAudio, socket, m_log, logLengths, this);
    // Replaces any callback the socket held, so this socket's results reach only this driver.
    socket.setCallback([this](int flag, const QVariant& object) { dealReaultWithState(flag, object); });
}

void RQStreamingAudioManager::begin(const std::function<void()>& connect)
{
    qCInfo(m_log).noquote() << m_lines.start;
    // connect runs before the sender begins, so the socket's stream exists before any audio is
    // handed to it.
    connect();
    m_sender->begin();
}

void RQStreamingAudioManager::stop()
{
    if (!m_lines.stop.isEmpty())
        qCInfo(m_log).noquote() << m_lines.stop;
    m_sender->finish();
}
