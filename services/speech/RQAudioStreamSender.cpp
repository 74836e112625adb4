#include "services/speech/RQAudioStreamSender.h"

#include "services/capture/RQAVCaptureAudio.h"
#include "services/speech/RQStreamingSocket.h"

#include <QLoggingCategory>

#include <utility>

RQAudioStreamSender::RQAudioStreamSender(const Timing& timing, RQAVCaptureAudio& capture,
                                         RQStreamingSocket& socket, const QLoggingCategory& log,
                                         bool logLengths, QObject* parent)
    : QObject(parent), m_timing(timing), m_capture(capture), m_socket(socket), m_log(log),
      m_logLengths(logLengths)
{
    m_timer.setSingleShot(true);
    // The first frame is due at its time, not up to 5 % early as a coarse timer may fire.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RQAudioStreamSender::onTimer);
}

void RQAudioStreamSender::begin()
{
    m_capture.start();
    m_currentIndex = 0;
    m_recording = true;
    m_headerSent = false;
    m_stepLogged = false;
    m_phase = Phase::Header;
    m_timer.start(m_timing.headerDelayMs);
}

void RQAudioStreamSender::finish()
{
    m_capture.stop();
    m_recording = false;
    // Before the header delay the first look comes at its time; afterwards the rest goes
    // out now instead of after the pause of a step that has caught up.
    if (m_phase == Phase::Steps)
        schedule(0);
}

void RQAudioStreamSender::cancel()
{
    m_timer.stop();
    if (m_phase != Phase::Idle)
        m_phase = Phase::Ended;
}

void RQAudioStreamSender::schedule(int delayMs)
{
    m_timer.start(delayMs);
}

void RQAudioStreamSender::onTimer()
{
    if (m_phase == Phase::Ended || m_phase == Phase::Idle)
        return;
    if (!m_socket.isStreaming()) {
        cancel(); // the connection has ended: nothing more to send
        return;
    }
    if (m_phase == Phase::Header) {
        qCInfo(m_log) << "---senderHeader-----";
        senderHeader(m_capture.bufferData());
        m_phase = Phase::Steps;
        schedule(m_recording ? m_timing.firstStepDelayMs : 0);
        return;
    }
    if (!std::exchange(m_stepLogged, true))
        qCInfo(m_log) << "---senderMiddle-----";
    step();
}

void RQAudioStreamSender::senderHeader(const QByteArray& buffer)
{
    if (m_frameSize == 0)
        m_frameSize = m_timing.frameSize;
    if (buffer.isEmpty()) {
        qCInfo(m_log).noquote() << QStringLiteral("录音数据为0");
        return;
    }
    const QByteArray first = buffer.left(m_frameSize);
    m_currentIndex = int(first.size());
    m_headerSent = true;
    m_socket.sendHeader(first);
}

void RQAudioStreamSender::step()
{
    const QByteArray buffer = m_capture.bufferData();
    if (!m_headerSent) {
        senderHeader(buffer);
        if (m_headerSent) {
            schedule(m_timeSend * 1000);
        } else if (m_recording) {
            schedule(m_timing.lookAgainMs);
        } else {
            // Recording ended without a byte of audio: there is nothing to stream.
            m_phase = Phase::Ended;
            qCWarning(m_log) << "the stream ends without audio: nothing was captured";
            m_socket.failStream(
                RQError(RQError::Domain::Transport, 0, QStringLiteral("No audio was captured")));
        }
        return;
    }
    if (buffer.size() - m_currentIndex >= m_frameSize) {
        m_socket.sendMiddle(buffer.mid(m_currentIndex, m_frameSize));
        m_currentIndex += m_frameSize;
        if (m_logLengths)
            qCInfo(m_log).noquote() << QStringLiteral("----middle len---%1").arg(m_currentIndex);
        schedule(m_timeSend * 1000);
        return;
    }
    if (m_recording) {
        // Caught up with the capture: look again once another frame can have come.
        schedule(m_timing.lookAgainMs);
        return;
    }
    senderEnd(buffer);
}

void RQAudioStreamSender::senderEnd(const QByteArray& buffer)
{
    const QByteArray rest = buffer.mid(m_currentIndex);
    if (m_logLengths)
        qCInfo(m_log).noquote() << QStringLiteral("----end len---%1").arg(rest.size());
    m_currentIndex += int(rest.size());
    m_phase = Phase::Ended;
    m_socket.sendEnd(rest);
}
