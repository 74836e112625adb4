#pragma once

#include "ui/controls/RQLineLimitedTextField.h"

// The text field of the assistant's request row.
class RQVoiceTextField : public RQLineLimitedTextField
{
    Q_OBJECT
public:
    using RQLineLimitedTextField::RQLineLimitedTextField;
};
