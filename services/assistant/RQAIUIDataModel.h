#pragma once

#include "services/assistant/RQAIUIReplyItemModel.h"

// An AIUI reply item of any other kind.
class RQAIUIDataModel : public RQAIUIReplyItemModel
{
};
