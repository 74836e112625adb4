#pragma once

#include <QVariant>
#include <QVariantList>

// The reply of the AIUI assistant decoded to its items.
class RQAIUIReply
{
public:
    // The elements of the reply's "data" list in order, each decoded as an
    // std::shared_ptr<RQAIUIDataItransModel> when its "sub" is "nlp" and as an
    // std::shared_ptr<RQAIUIDataModel> otherwise; an element that is not an object or
    // does not decode is left out. Empty when the reply has no such list.
    static QVariantList itemsOf(const QVariant& reply);
};
