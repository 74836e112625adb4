#pragma once

#include "services/assistant/RQAIUIReplyItemModel.h"

// An AIUI reply item whose sub is "nlp".
class RQAIUIDataItransModel : public RQAIUIReplyItemModel
{
};
