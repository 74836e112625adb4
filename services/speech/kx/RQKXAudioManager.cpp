/*
 * Connects the shared KX streaming socket to the audio capture and shapes the socket's replies for
 * the caller. start() clears the kept replies and gives the base a step that connects.
 * dealReaultWithState turns any failure into a notification. Good replies are either passed on and
 * kept, or, in all-back mode, only kept, until a completing reply sends the whole list.
 */
#include "services/speech/kx/RQKXAudioManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "services/speech/kx/RQKXSocketRock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKxAudio, "vexo.kx.stream")

RQKXAudioManager* RQKXAudioManager::kx_KXAudioManager(AudioCapture& capture)
{
    static RQKXAudioManager* instance = new RQKXAudioManager(capture);
    return instance;
}

RQKXAudioManager::RQKXAudioManager(AudioCapture& capture, QObject* parent)
    : RQStreamingAudioManager(capture, kTiming, *RQKXSocketRock::kx_SocketRockManager(), lcKxAudio(),
                              {QStringLiteral("---kx start-----"), QString()}, parent)
{
}

void RQKXAudioManager::start(std::shared_ptr<RQKXWebSocketAuthenticationParam> param)
{
    m_resultArray.clear();
    begin([&param] { RQKXSocketRock::kx_SocketRockManager()->connectWithDictationParam(std::move(param)); });
}

void RQKXAudioManager::dealReaultWithState(int flag, const QVariant& object)
{
    // Any nonzero flag, including the socket's close with text, posts the notification and returns
    // before anything is kept or the callback is read.
    if (flag != 0) {
        NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("RQKXAudioManagerNSNotificationCenter"));
        return;
    }
    const Callback callback = m_callback; // the callback may start the next stream
    const auto reply = object.value<std::shared_ptr<RQKXWebSocketSendDataResult>>();
    // With no callback set, or an object that is not a reply, nothing is appended, unlike the
    // iFlytek driver, which keeps every object.
    if (!callback || !reply)
        return;
    // Example: a partial, a partial, then a completing reply. With all-back off, the callback gets
    // each partial and then the list of three; with it on, only the list of three.
    if (RQKXSocketRock::isCompleted(*reply)) {
        m_resultArray.append(reply);
        callback(0, QVariant::fromValue(m_resultArray));
    } else if (!m_isAllBack) {
        callback(0, QVariant::fromValue(reply));
        m_resultArray.append(reply);
    } else {
        m_resultArray.append(reply);
    }
}
