/*
 * Grants microphone access exactly when a server snapshot shows a source that is not a monitor; no
 * server, or no such source, counts as Restricted.
 */
#include "platform/linux/PulseMicrophoneAuthorization.h"

#include "platform/linux/PulseSnapshot.h"

#include <QCoreApplication>
#include <QTimer>

MicrophoneAuthorization::Status PulseMicrophoneAuthorization::status()
{
    const std::optional<PulseSnapshot> snapshot = PulseSnapshot::take();
    return snapshot && snapshot->hasCaptureSource() ? Authorized : Restricted;
}

void PulseMicrophoneAuthorization::requestAccess(std::function<void(bool granted)> completion)
{
    const bool granted = status() == Authorized;
    // The answer is fixed now but delivered on a later event-loop turn, so completion never runs
    // inside requestAccess itself.
    QTimer::singleShot(0, QCoreApplication::instance(), [completion = std::move(completion), granted]() {
        if (completion)
            completion(granted);
    });
}
