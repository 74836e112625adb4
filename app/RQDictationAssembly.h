#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class RQDictationUploadResult;
class RQKXWebSocketSendDataResult;

// The text of a dictation run assembled from the service's replies, as pure functions
// over the reply records: the iFlytek replies with their append and replace
// operations, the KX reply of highest confidence, and the blank rule of inserted texts.
class RQDictationAssembly
{
public:
    using KXReply = std::shared_ptr<RQKXWebSocketSendDataResult>;

    // The words of an iFlytek reply joined without separator (empty without words).
    static QString textOfReply(const std::shared_ptr<RQDictationUploadResult>& reply);
    // The reply's correction operation, "apd" or "rpl"; null when it has none.
    static QString operationOf(const std::shared_ptr<RQDictationUploadResult>& reply);
    // True for the last reply of the run.
    static bool isLastReply(const std::shared_ptr<RQDictationUploadResult>& reply);
    // The corrected list after the reply's operation with its text: a replacement of
    // everything before it, of the last segment, an appended segment, or no change.
    static QStringList corrected(const QStringList& list,
                                 const std::shared_ptr<RQDictationUploadResult>& reply, const QString& text);
    // Whether the running text after an "apd" or "rpl" reply is shown: always for
    // dictation; for voice translation not when empty, and not for the first appended
    // segment of a run.
    static bool showsRunningText(bool translation, const QString& operation, const QString& before,
                                 const QString& running);

    // The reply of highest confidence, ties to the later one; null for no replies.
    static KXReply bestReply(const QList<KXReply>& replies);
    // The decoded content's transcript; null when absent or undecodable.
    static QString transcriptOf(const KXReply& reply);
    // The decoded content's confidence; 0 when absent, undecodable or not a number.
    static double confidenceOf(const KXReply& reply);

    // True when the text holds a blank.
    static bool isEmpty(const QString& text);
    // One blank after a text without any, except for the languages written without
    // blanks ("2", "19", "18"); a null text stays null.
    static QString withBlankRule(const QString& text, const QString& language);
};
