#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

// A text cell that shows its text vertically centred in the frame it is drawn in.
class RQVerticallyCenteredTextFieldCell
{
public:
    std::optional<QFont> font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    QString stringValue() const { return m_text; }
    void setStringValue(const QString& text) { m_text = text; }

    // `frame` inset vertically by d = floor((frame height - ceil(font height)) / 2); a
    // frame lower than the font gets a negative d and so grows.
    QRectF adjustedFrameToVerticallyCenterText(const QRectF& frame) const;
    // Draws the text in the adjusted frame.
    void drawInteriorWithFrame(const QRectF& frame, QPainter* painter) const;

private:
    std::optional<QFont> m_font;
    QString m_text;
};
