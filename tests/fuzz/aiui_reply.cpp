// The AIUI assistant reply, from the body bytes as the HTTP client decodes them, through
// the decoding of its items to the intents, answers and slots that the assistant road
// walks; the item parts that no feature reads are decoded to their records too.
#include "FuzzSupport.h"

#include "services/assistant/RQAIUIContentModel.h"
#include "services/assistant/RQAIUIDataItransModel.h"
#include "services/assistant/RQAIUIDataModel.h"
#include "services/assistant/RQAIUIReply.h"
#include "services/assistant/RQAIUITextModel.h"

using namespace FuzzSupport;

namespace {

void walkIntent(const RQAIUIIntentModel& intent)
{
    if (intent.answer)
        (void)intent.answer->text.size();
    if (intent.semantic) {
        for (const auto& semantic : *intent.semantic) {
            require(semantic != nullptr, "a decoded semantic parse is there");
            if (!semantic->slots)
                continue;
            for (const auto& slot : *semantic->slots) {
                require(slot != nullptr, "a decoded slot is there");
                (void)(slot->name + slot->value);
            }
        }
    }
}

template <class Item> void walkItem(const Item& item)
{
    if (item.intent)
        walkIntent(*item.intent);
    if (item.content.isObject()) {
        RQAIUIContentModel content;
        if (content.initWithDictionary(item.content.toObject()))
            checkRoundTrip(content);
    }
    if (item.text.isObject()) {
        RQAIUITextModel text;
        if (text.initWithDictionary(item.text.toObject()))
            checkRoundTrip(text);
    }
    checkRoundTrip(item);
}

} // namespace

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
    for (const QVariant& item : RQAIUIReply::itemsOf(*reply)) {
        // The assistant road takes each item as one of the two records.
        if (const auto other = item.value<std::shared_ptr<RQAIUIDataModel>>()) {
            require(other->sub != QLatin1String("nlp"), "an nlp item is not an RQAIUIDataModel");
            walkItem(*other);
        } else if (const auto nlp = item.value<std::shared_ptr<RQAIUIDataItransModel>>()) {
            require(nlp->sub == QLatin1String("nlp"), "an RQAIUIDataItransModel item says nlp", nlp->sub);
            walkItem(*nlp);
        } else {
            fail("a listed item is neither item record");
        }
    }
    return 0;
}
