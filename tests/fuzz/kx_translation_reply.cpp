// The KX text translation reply, from the body bytes as the HTTP client decodes them to
// the record that voice translation and the word-translation panel read.
#include "FuzzSupport.h"

#include "services/translate/RQKXTranslationResult.h"

using namespace FuzzSupport;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QVariant> reply = httpJsonReply(bytes(data, size));
    if (!reply)
        return 0;
    const auto result = decodeChecked<RQKXTranslationResult>(*reply);
    if (!result)
        return 0;
    require(result->body != nullptr, "a decoded translation reply has its body");
    // What the callers show and insert for code 8000.
    if (result->code == 8000)
        (void)result->body->translatedText.trimmed();
    checkRoundTrip(*result);
    return 0;
}
