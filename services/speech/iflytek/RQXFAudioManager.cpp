/*
 * Connects the shared iFlytek streaming socket to the audio capture and filters the socket's
 * replies before they reach the caller. The constructor hands the base class the frame timing, the
 * socket and the start and stop log lines. start() clears the kept replies and gives the base a
 * step that connects. Each socket reply then arrives in dealReaultWithState, which keeps it and
 * either passes it on at once or, in all-back mode, holds good replies until the final one and
 * sends the whole list.
 */
#include "services/speech/iflytek/RQXFAudioManager.h"

#include "services/speech/iflytek/RQDictationUploadDataResult.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQXFSocketRock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcXfAudio, "vexo.iat.stream")

RQXFAudioManager* RQXFAudioManager::kx_RQXFAudioManager(AudioCapture& capture)
{
    // A function-local static is built once, on the first call, and never deleted, so the capture
    // passed to any later call is ignored.
    static RQXFAudioManager* instance = new RQXFAudioManager(capture);
    return instance;
}

RQXFAudioManager::RQXFAudioManager(AudioCapture& capture, QObject* parent)
    : RQStreamingAudioManager(capture, kTiming, *RQXFSocketRock::xf_SocketRockManager(), lcXfAudio(),
                              {QStringLiteral("---xf start-----"), QStringLiteral("---stop-----")}, parent)
{
}

void RQXFAudioManager::start(std::shared_ptr<RQDictationWebSocketParam> param)
{
    // Cleared before begin, so the list that dealReaultWithState builds holds only the new
    // stream's objects.
    m_resultArray.clear();
    begin([&param] { RQXFSocketRock::xf_SocketRockManager()->connectWithDictationParam(std::move(param)); });
}

void RQXFAudioManager::dealReaultWithState(int flag, const QVariant& object)
{
    // Appended before any check, so failures and objects with no result are kept as well.
    m_resultArray.append(object);
    const Callback callback = m_callback; // the callback may start the next stream
    if (!callback)
        return;
    if (!m_isAllBack) {
        callback(flag, object);
        return;
    }
    const auto reply = object.value<std::shared_ptr<RQDictationUploadResult>>();
    // Example in all-back mode: replies with status 0, 1, 1 are held without a call, and the reply
    // with status 2 calls back once with a list of all four QVariants.
    if (reply && reply->data && reply->data->status == 2)
        callback(flag, QVariant(m_resultArray));
    else if (flag != 0)
        callback(flag, object); // a failure ends the stream: it is not kept back
}
