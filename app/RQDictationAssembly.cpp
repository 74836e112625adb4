/*
 * Stateless helpers that read speech replies. The dictation functions take the word text, the pgs
 * operation and the last-reply flag out of the nested result model and merge a reply into the
 * running list of segments. The KX functions parse each reply's body content to pick the most
 * confident reply and its transcript.
 */
#include "app/RQDictationAssembly.h"

#include "platform/foundation/FoundationText.h"
#include "services/speech/iflytek/RQDictationUploadDataResult.h"
#include "services/speech/iflytek/RQDictationUploadDataResultCWModel.h"
#include "services/speech/iflytek/RQDictationUploadDataResultModel.h"
#include "services/speech/iflytek/RQDictationUploadDataResultWSModel.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

namespace {

std::shared_ptr<RQDictationUploadDataResultModel>
modelOf(const std::shared_ptr<RQDictationUploadResult>& reply)
{
    // A null reply or null data yields no model, and every caller treats that as an empty reply.
    return reply && reply->data ? reply->data->result : nullptr;
}

} // namespace

QString RQDictationAssembly::textOfReply(const std::shared_ptr<RQDictationUploadResult>& reply)
{
    QString text;
    const auto model = modelOf(reply);
    if (!model || !model->ws)
        return text;
    // Every candidate word of every slot is joined in order; null slots and candidates are
    // skipped.
    for (const auto& slot : *model->ws) {
        if (!slot || !slot->cw)
            continue;
        for (const auto& candidate : *slot->cw) {
            if (candidate)
                text += candidate->w;
        }
    }
    return text;
}

QString RQDictationAssembly::operationOf(const std::shared_ptr<RQDictationUploadResult>& reply)
{
    const auto model = modelOf(reply);
    return model ? model->pgs : QString();
}

bool RQDictationAssembly::isLastReply(const std::shared_ptr<RQDictationUploadResult>& reply)
{
    const auto model = modelOf(reply);
    return model && model->ls;
}

QStringList RQDictationAssembly::corrected(const QStringList& list,
                                           const std::shared_ptr<RQDictationUploadResult>& reply,
                                           const QString& text)
{
    const auto model = modelOf(reply);
    const QString pgs = operationOf(reply);
    QStringList result = list;
    if (pgs == QLatin1String("rpl")) {
        // The model is non-null here because operationOf returned "rpl". The whole list is
        // replaced only when rg starts at 1 and ends just before sn, for example rg [1, 3] with sn
        // 4; otherwise only the last segment is replaced.
        const bool all = model->rg && !model->rg->isEmpty() && model->rg->first().toInt() == 1 &&
                         model->rg->last().toInt() + 1 == model->sn;
        if (all)
            result = QStringList{text};
        else if (!result.isEmpty())
            result.last() = text;
        else
            result << text; // nothing yet to replace: the text is the first segment
    } else if (pgs == QLatin1String("apd")) {
        result << text;
    }
    return result;
}

bool RQDictationAssembly::showsRunningText(bool translation, const QString& operation, const QString& before,
                                           const QString& running)
{
    if (operation != QLatin1String("rpl") && operation != QLatin1String("apd"))
        return false;
    if (!translation)
        return true;
    // For a translation, a replace needs running text and an append needs text before it.
    return operation == QLatin1String("rpl") ? !running.isEmpty() : !before.isEmpty();
}

double RQDictationAssembly::confidenceOf(const KXReply& reply)
{
    RQKXWebSocketSendDataBodyContentResult content;
    // A reply that is null, or whose content does not parse, scores 0.0.
    if (!reply || !reply->body || !content.initWithString(reply->body->content))
        return 0.0;
    return FoundationText::doubleValue(content.confidence);
}

RQDictationAssembly::KXReply RQDictationAssembly::bestReply(const QList<KXReply>& replies)
{
    if (replies.isEmpty())
        return nullptr;
    KXReply best = replies.first();
    double bestConfidence = confidenceOf(best);
    for (const KXReply& reply : replies) {
        const double value = confidenceOf(reply);
        // ">=" lets a later reply win a tie. When every reply scores 0.0, the last one is chosen,
        // even if it is null.
        if (value >= bestConfidence) {
            best = reply;
            bestConfidence = value;
        }
    }
    return best;
}

QString RQDictationAssembly::transcriptOf(const KXReply& reply)
{
    RQKXWebSocketSendDataBodyContentResult content;
    if (!reply || !reply->body || !content.initWithString(reply->body->content))
        return QString();
    return content.transcript;
}

bool RQDictationAssembly::isEmpty(const QString& text)
{
    return text.contains(QLatin1Char(' '));
}

QString RQDictationAssembly::withBlankRule(const QString& text, const QString& language)
{
    // A space is appended except for a null text, languages "2", "18" and "19", or a text already
    // holding a space. For example, "hello" with language "1" becomes "hello ".
    if (text.isNull() || language == QLatin1String("2") || language == QLatin1String("19") ||
        language == QLatin1String("18") || isEmpty(text))
        return text;
    return text + QLatin1Char(' ');
}
