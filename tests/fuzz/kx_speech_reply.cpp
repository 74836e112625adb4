// The text messages of the KX speech websocket as its manager receives them: the text,
// parsed as a JSON object, decoded by its "cmd" to an authentication or a recognition
// reply, and the JSON text of the reply's body.content decoded in its second step, with
// the transcript and confidence that the coordinator reads from it.
#include "FuzzSupport.h"

#include "platform/foundation/FoundationText.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include <cmath>

using namespace FuzzSupport;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QJsonObject> object = socketMessage(text(data, size));
    if (!object)
        return 0;
    if (object->value(QStringLiteral("cmd")).toInteger() == 27) {
        const auto reply = decodeChecked<RQKXWebSocketAuthenticationResult>(*object);
        if (!reply)
            return 0;
        require(reply->body != nullptr, "a decoded authentication reply has its body");
        (void)reply->toJSONString();
        RQKXWebSocketAuthenticationBodyContentResult content;
        if (content.initWithString(reply->body->content))
            checkRoundTrip(content);
        checkRoundTrip(*reply);
        return 0;
    }
    const auto reply = decodeChecked<RQKXWebSocketSendDataResult>(*object);
    if (!reply)
        return 0;
    require(reply->body != nullptr, "a decoded recognition reply has its body");
    (void)reply->toJSONString();
    RQKXWebSocketSendDataBodyContentResult content;
    if (content.initWithString(reply->body->content)) {
        const double confidence = FoundationText::doubleValue(content.confidence);
        require(!std::isnan(confidence), "a confidence reads as a number", content.confidence);
        (void)content.transcript.trimmed();
        checkRoundTrip(content);
    }
    checkRoundTrip(*reply);
    return 0;
}
