#pragma once

#include <QString>

// The begin operations of a press and the finish operations of a release, as the key
// state machine of the coordinator calls them. The coordinator is their own
// implementation; a test may put another in its place to watch the key rules alone.
class RQFeatureRunOperations
{
public:
    virtual ~RQFeatureRunOperations() = default;

    virtual void dictationBegin() = 0;
    virtual void kx_dictationBegin() = 0;
    virtual void dictationAIUIBegin() = 0;
    virtual void kx_dictationAIUIBegin() = 0;
    virtual void dictationWithAudioPath(const QString& path) = 0;
    virtual void kx_dictationWithAudioPath(const QString& path) = 0;
    virtual void audioAIUIWithPath(const QString& path) = 0;
    virtual void kx_audioAIUIWithPath(const QString& path) = 0;
};
