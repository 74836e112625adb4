#pragma once

#include "services/net/RQError.h"

#include <QByteArray>

// The socket client of a streaming dictation driver, as its sender sees it: the first,
// middle and last audio frames of a stream, and the end of a stream that has nothing to send.
class RQStreamingSocket
{
public:
    virtual ~RQStreamingSocket() = default;

    virtual void sendHeader(const QByteArray& audio) = 0;
    virtual void sendMiddle(const QByteArray& audio) = 0;
    // The last audio and the closing frame.
    virtual void sendEnd(const QByteArray& audio) = 0;
    // Ends the current stream with a failure unless it has ended.
    virtual void failStream(const RQError& error) = 0;
    // The current stream has not ended.
    virtual bool isStreaming() const = 0;
};
