/*
 * Splits an AIUI reply into typed items: each object in the reply's data list is decoded into one
 * of two record types, chosen by its sub key, then logged as JSON and appended in order.
 */
#include "services/assistant/RQAIUIReply.h"

#include "services/assistant/RQAIUIDataItransModel.h"
#include "services/assistant/RQAIUIDataModel.h"

#include <QLoggingCategory>

// Same category name as the one the request uses, so one logging rule governs both.
Q_LOGGING_CATEGORY(lcAiuiReply, "vexo.aiui")

QVariantList RQAIUIReply::itemsOf(const QVariant& reply)
{
    QVariantList result;
    const QVariantList data = reply.toMap().value(QStringLiteral("data")).toList();
    for (const QVariant& element : data) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap item = element.toMap();
        // Only the exact text nlp picks the itrans type; any other sub, a missing one included,
        // falls to the generic type.
        if (item.value(QStringLiteral("sub")).toString() == QLatin1String("nlp")) {
            if (auto record = JSONRecord::decode<RQAIUIDataItransModel>(element)) {
                qCInfo(lcAiuiReply).noquote() << QStringLiteral("----nlp %1").arg(record->toJSONString());
                result << QVariant::fromValue(record);
            }
        } else if (auto record = JSONRecord::decode<RQAIUIDataModel>(element)) {
            qCInfo(lcAiuiReply).noquote() << QStringLiteral("---- not nlp %1").arg(record->toJSONString());
            result << QVariant::fromValue(record);
        }
    }
    return result;
}
