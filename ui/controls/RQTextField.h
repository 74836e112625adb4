#pragma once

#include "ui/controls/RQLineLimitedTextField.h"

class QLineEdit;

// The text field of the assistant's answer row.
class RQTextField : public RQLineLimitedTextField
{
    Q_OBJECT
public:
    using RQLineLimitedTextField::RQLineLimitedTextField;

    // Gives `field` a placeholder in its own font and `color` (light grey when invalid).
    static void msSetPlaceholder(QLineEdit* field, const QString& text, const QColor& color = QColor());
};
