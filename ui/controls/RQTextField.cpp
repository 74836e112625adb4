/*
 * Styles a QLineEdit's placeholder by writing the colour into a copy of its palette and setting
 * that palette back before the text; a null field is ignored.
 */
#include "ui/controls/RQTextField.h"

#include "ui/controls/RQColor.h"

#include <QLineEdit>
#include <QPalette>

void RQTextField::msSetPlaceholder(QLineEdit* field, const QString& text, const QColor& color)
{
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, color.isValid() ? color : RQColor::lightGrayColor());
    field->setPalette(palette);
    field->setPlaceholderText(text);
}
