#pragma once

#include "doubles/FakeAudioRecorderBackend.h"

#include <QList>

#include <memory>

// The fake audio input, also keeping account of the recorders it made after their
// owners have let go of them: how many were made, which are still alive, how many
// of those are recording now, and how many were destroyed while still recording.
// The account outlives the backend, so recorders may be destroyed in any order.
class TrackingAudioRecorderBackend : public FakeAudioRecorderBackend
{
public:
    TrackingAudioRecorderBackend();

    std::unique_ptr<AudioFileRecorder> createRecorder(const QString& path, const Settings& settings,
                                                      QString* error) override;

    // Recorders made since the backend was created (failed creations not counted).
    int made() const { return m_account->made; }
    // Recorders made and not yet destroyed.
    int alive() const { return int(m_account->alive.size()); }
    // Live recorders whose isRecording() holds.
    int recordingNow() const;
    // Recorders that were recording when they were destroyed.
    int destroyedWhileRecording() const { return m_account->destroyedWhileRecording; }

private:
    struct Account
    {
        int made = 0;
        int destroyedWhileRecording = 0;
        QList<const FakeAudioFileRecorder*> alive;
    };
    class Recorder;

    std::shared_ptr<Account> m_account;
};
