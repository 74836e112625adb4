/*
 * Counts recorders over their whole lives: each Recorder adds itself to a shared Account when made
 * and removes itself when destroyed, noting whether it was still recording. The account is held by
 * shared_ptr in the backend and in every recorder, so it stays valid whichever of them is
 * destroyed last.
 */
#include "doubles/TrackingAudioRecorderBackend.h"

#include <QFile>

#include <algorithm>

class TrackingAudioRecorderBackend::Recorder : public FakeAudioFileRecorder
{
public:
    Recorder(const QString& path, std::shared_ptr<Account> account)
        : FakeAudioFileRecorder(path), m_account(std::move(account))
    {
        m_account->made++;
        m_account->alive.append(this);
    }
    ~Recorder() override
    {
        if (isRecording())
            m_account->destroyedWhileRecording++;
        m_account->alive.removeOne(this);
    }

private:
    std::shared_ptr<Account> m_account;
};

TrackingAudioRecorderBackend::TrackingAudioRecorderBackend() : m_account(std::make_shared<Account>()) {}

std::unique_ptr<AudioFileRecorder>
TrackingAudioRecorderBackend::createRecorder(const QString& path, const Settings& settings, QString* error)
{
    createdSettings << settings;
    QFile file(path);
    // A scripted failure or a path that cannot be opened for writing returns nullptr with an error
    // naming the path; the settings were logged above, so failed attempts still appear in
    // createdSettings.
    if (createFails || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return nullptr;
    }
    auto recorder = std::make_unique<Recorder>(path, m_account);
    script(*recorder);
    lastRecorder = recorder.get();
    return recorder;
}

int TrackingAudioRecorderBackend::recordingNow() const
{
    // Counts only recorders still alive; destroyed ones have already left the list.
    return int(std::count_if(m_account->alive.begin(), m_account->alive.end(),
                             [](const FakeAudioFileRecorder* r) { return r->isRecording(); }));
}
