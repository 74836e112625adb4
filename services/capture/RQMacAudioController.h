#pragma once

#include "platform/AudioCapture.h"
#include "services/capture/RQAudioBuffer.h"
#include "services/capture/RQMacAudioControllerDelegate.h"

#include <QByteArray>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// Reads the default capture source at 16 kHz, 16-bit, big-endian, mono and hands each block
// to its delegate on the capture's thread; muted, the blocks are all 0xFF bytes. While it
// runs, the blocks also go to the debug file Documents/Record.aiff (one for the whole
// process, made by the first block after a stop, replaced then).
class RQMacAudioController
{
public:
    explicit RQMacAudioController(AudioCapture& capture);
    ~RQMacAudioController();
    RQMacAudioController(const RQMacAudioController&) = delete;
    RQMacAudioController& operator=(const RQMacAudioController&) = delete;

    void start();
    // Stops capturing, closes the debug file and forgets it.
    void stop();
    // Switches the microphone input on (uncorked) or off (corked, muted); true when the
    // sound server took the setting (before start(): when there is a capture source).
    bool microphoneInput(bool on);
    // Takes one block: the capture thread's step for each block.
    void processAudio(const QByteArray& block);
    // A copy of the last block handed to the delegate (the argument is not used).
    QByteArray audioDataPCMLen(quint32 length);
    // Keeps a copy of the block as tempData and returns it, logging its samples.
    QByteArray convertAudioBufferListToData(const QByteArray& block);
    // The name and the buffer size in frames of the capture source with this index.
    std::optional<QString> deviceName(quint32 deviceIndex);
    quint32 bufferSize(quint32 deviceIndex);

    // The delegate is held weakly: once setDelegate() returns, the previous one is no
    // longer called.
    void setDelegate(RQMacAudioControllerDelegate* delegate);
    bool mute() const { return m_mute; }

    static const AudioCapture::Format& streamFormat();
    static QString recordFilePath();

private:
    void inputCallback(const QByteArray& block);
    static void appendToDebugFile(const QByteArray& block);
    static void closeDebugFile();
    static void reportStatus(int status);

    AudioCapture& m_capture;
    std::optional<AudioCapture::SourceInfo> m_device;
    std::unique_ptr<AudioCaptureStream> m_audioUnit;
    // The block handed to the delegate, with its storage; the delegate's lock guards both.
    QByteArray m_tempStorage;
    RQAudioBuffer m_tempBuffer;
    QByteArray m_tempData;
    std::atomic<bool> m_mute{false};
    std::atomic<bool> m_inputEnabled{true};
    RQMacAudioControllerDelegate* m_delegate = nullptr;
    QRecursiveMutex m_delegateLock;
};
