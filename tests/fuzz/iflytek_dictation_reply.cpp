// The text messages of the iFlytek dictation websocket as its manager receives them: the
// text, parsed as a JSON object, decoded to the reply record, and the parts of the record
// that the assembly of the dictation text reads.
#include "FuzzSupport.h"

#include "services/speech/iflytek/RQDictationUploadResult.h"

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
    const auto reply = decodeChecked<RQDictationUploadResult>(*object);
    if (!reply)
        return 0;
    // Required nested records are there whenever the reply decoded: the manager reads
    // data.status and the assembly data.result without looking.
    require(reply->data != nullptr, "a decoded dictation reply has its data");
    require(reply->data->result != nullptr, "decoded dictation data has its result");
    const auto& result = *reply->data->result;
    require(result.ws.has_value(), "a decoded result has its word slots");
    QString dictated;
    for (const auto& slot : *result.ws) {
        require(slot != nullptr && slot->cw.has_value(), "a decoded word slot has its candidates");
        for (const auto& word : *slot->cw) {
            require(word != nullptr, "a decoded candidate word is there");
            dictated += word->w;
        }
    }
    if (result.rg && !result.rg->isEmpty())
        (void)(result.rg->first().toInt() + result.rg->last().toInt());
    checkRoundTrip(*reply);
    return 0;
}
