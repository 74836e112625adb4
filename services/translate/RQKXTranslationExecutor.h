#pragma once

#include "services/net/RQRequestCallback.h"
#include "services/translate/RQKXTranslationParam.h"

#include <QString>

// Translates one text through the KX text translation service: signs the request body
// with the KX application key and signing secret of the service settings and posts it
// to https://<[kx] translate_host>/apitranslat.
class RQKXTranslationExecutor
{
public:
    // `param.body` must exist and carry content, sourceTid and targetTid; its appKey, salt
    // and sign are set. Answers (0, std::shared_ptr<RQKXTranslationResult>) or
    // (1, RQError) for a reply that does not decode, a failed request or a missing setting.
    static void getMachineTranslationWithParam(RQKXTranslationParam& param, RQRequestCallback callBack);
    // The current Unix time in milliseconds, truncated, as decimal text.
    static QString getCurrentTimes();
    // appKey + content + salt + sourceTid + targetTid + secret.
    static QString signingText(const RQKXTranslationBodyParam& body, const QString& secret);
    static QString translationUrl();
    // The text a reply's translatedText stands for: "&quot;", "&lt;", "&amp;" and "&gt;"
    // replaced, in that order, each once over the whole text (so "&amp;lt;" gives "&lt;").
    static QString unescapeTranslation(const QString& text);
};
