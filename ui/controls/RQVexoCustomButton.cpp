/*
 * Implements a self-drawn button whose look switches between default and selected values while the
 * left button is held inside it. Each setter stores a value only when it changed and then calls
 * setNeedsDisplay. paintEvent resolves each value through the shown* helpers, which fall back from
 * selected to default to a fixed value, builds the background path and draws word-wrapped text,
 * adding second lines for the double styles. A left press inside and then a release inside call
 * the target's action method with the button as argument.
 */
#include "ui/controls/RQVexoCustomButton.h"

#include "ui/controls/RQFont.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <limits>

RQVexoCustomButton::RQVexoCustomButton(QWidget* parent) : QWidget(parent)
{
    // The pointer pause of the floating windows listens to this view's Enter/Leave.
    setProperty("vexoTracksPointer", true);
    setAttribute(Qt::WA_Hover);
}

void RQVexoCustomButton::setNeedsDisplay()
{
    // The counter grows on every request, but the repaint itself is asked for only once the view
    // has a parent.
    ++m_repaintRequests;
    if (parentWidget())
        update();
}

void RQVexoCustomButton::setMouseDown(bool down)
{
    if (m_mouseDown == down)
        return;
    m_mouseDown = down;
    setNeedsDisplay();
}

void RQVexoCustomButton::setTextAlignment(int alignment)
{
    if (m_textAlignment == alignment)
        return;
    m_textAlignment = alignment;
    setNeedsDisplay();
}

void RQVexoCustomButton::setTextUnderLineStyle(int style)
{
    if (m_textUnderLineStyle == style)
        return;
    m_textUnderLineStyle = style;
    setNeedsDisplay();
}

void RQVexoCustomButton::setRadius(double radius)
{
    if (m_radius == radius) // a NaN never compares equal, so it always repaints
        return;
    m_radius = radius;
    setNeedsDisplay();
}

void RQVexoCustomButton::setRectCorners(int corners)
{
    if (m_rectCorners == corners)
        return;
    m_rectCorners = corners;
    setNeedsDisplay();
}

void RQVexoCustomButton::setDefaultTitle(const QString& title)
{
    // An unset title and an empty one differ, so the first assignment counts as a change even for
    // an empty string.
    if (m_defaultTitle && *m_defaultTitle == title)
        return;
    m_defaultTitle = title;
    setNeedsDisplay();
}

void RQVexoCustomButton::setSelectedTitle(const QString& title)
{
    if (m_selectedTitle && *m_selectedTitle == title)
        return;
    m_selectedTitle = title;
    setNeedsDisplay();
}

// Colours, fonts and images compare by value here: Qt's value types have no identity,
// and an equal value draws the same look.
void RQVexoCustomButton::setDefaultTitleColor(const QColor& color)
{
    if (m_defaultTitleColor == color)
        return;
    m_defaultTitleColor = color;
    setNeedsDisplay();
}

void RQVexoCustomButton::setSelectedTitleColor(const QColor& color)
{
    if (m_selectedTitleColor == color)
        return;
    m_selectedTitleColor = color;
    setNeedsDisplay();
}

void RQVexoCustomButton::setDefaultFont(const QFont& font)
{
    if (m_defaultFont && *m_defaultFont == font)
        return;
    m_defaultFont = font;
    setNeedsDisplay();
}

void RQVexoCustomButton::setSelectedFont(const QFont& font)
{
    if (m_selectedFont && *m_selectedFont == font)
        return;
    m_selectedFont = font;
    setNeedsDisplay();
}

void RQVexoCustomButton::setDefaultBackgroundImage(const QImage& image)
{
    if (m_defaultBackgroundImage == image)
        return;
    m_defaultBackgroundImage = image;
    setNeedsDisplay();
}

void RQVexoCustomButton::setSelectedBackgroundImage(const QImage& image)
{
    if (m_selectedBackgroundImage == image)
        return;
    m_selectedBackgroundImage = image;
    setNeedsDisplay();
}

void RQVexoCustomButton::setDefaultBackgroundColor(const QColor& color)
{
    if (m_defaultBackgroundColor == color)
        return;
    m_defaultBackgroundColor = color;
    setNeedsDisplay();
}

void RQVexoCustomButton::setSelectedBackgroundColor(const QColor& color)
{
    if (m_selectedBackgroundColor == color)
        return;
    m_selectedBackgroundColor = color;
    setNeedsDisplay();
}

QString RQVexoCustomButton::shownTitle() const
{
    // The selected title applies only while the mouse is down and one is set; with no default
    // title either, a fixed title is shown.
    std::optional<QString> title = m_mouseDown && m_selectedTitle ? m_selectedTitle : m_defaultTitle;
    return title ? *title : QStringLiteral("按钮");
}

QFont RQVexoCustomButton::fontForLook() const
{
    std::optional<QFont> font = m_mouseDown && m_selectedFont ? m_selectedFont : m_defaultFont;
    return font ? *font : RQFont::systemFontOfSize(17);
}

QFont RQVexoCustomButton::shownFont() const
{
    QFont font = fontForLook();
    // Styles 1 and 2 underline and styles 3 and 4 strike out; paintEvent adds the second line for
    // 2 and 4, and any other value draws plain text.
    font.setUnderline(m_textUnderLineStyle == 1 || m_textUnderLineStyle == 2);
    font.setStrikeOut(m_textUnderLineStyle == 3 || m_textUnderLineStyle == 4);
    return font;
}

QColor RQVexoCustomButton::shownTitleColor() const
{
    QColor color = m_mouseDown && m_selectedTitleColor.isValid() ? m_selectedTitleColor : m_defaultTitleColor;
    return color.isValid() ? color : QColor(Qt::black);
}

QRectF RQVexoCustomButton::titleRect() const
{
    const QFontMetricsF metrics(fontForLook());
    // Measured with the view's width as the wrap width and a height that is effectively unlimited,
    // so th is the height of all the wrapped lines.
    const QRectF measured = metrics.boundingRect(QRectF(0, 0, width(), std::numeric_limits<int>::max() / 2.0),
                                                 Qt::TextWordWrap, shownTitle());
    const double tw = measured.width();
    const double th = measured.height();
    double x = width() - tw;
    // Alignment 0 puts the text at the left, 1 centres it, and any other value puts it at the
    // right edge. Example: width 100 and tw 40 give x = 0, 30 or 60.
    if (m_textAlignment == 0)
        x = 0;
    else if (m_textAlignment == 1)
        x = (width() - tw) * 0.5;
    return QRectF(x, (height() - th) * 0.5, tw, th);
}

QPainterPath RQVexoCustomButton::backgroundPath(const QRectF& area, int corners, double radius)
{
    QPainterPath path;
    if (corners == 0) {
        path.addRect(area);
        return path;
    }
    if (corners == AllCorners) {
        path.addRoundedRect(area, radius, radius);
        return path;
    }
    // Corners outside the mask get radius 0, so their arcs shrink to the corner point. Example:
    // TopLeft only, radius 6, 100×40 at the origin: start at (100, 0), line to (6, 0), arc to (0,
    // 6), line to (0, 40), then (100, 40) and close.
    const auto r = [&](int bit) { return (corners & bit) ? radius : 0.0; };
    const double x = area.x(), y = area.y(), w = area.width(), h = area.height();
    // Counter-clockwise on screen, starting at the top right corner.
    const double tr = r(TopRight), tl = r(TopLeft), bl = r(BottomLeft), br = r(BottomRight);
    path.moveTo(x + w, y + tr);
    path.arcTo(QRectF(x + w - 2 * tr, y, 2 * tr, 2 * tr), 0, 90);
    path.lineTo(x + tl, y);
    path.arcTo(QRectF(x, y, 2 * tl, 2 * tl), 90, 90);
    path.lineTo(x, y + h - bl);
    path.arcTo(QRectF(x, y + h - 2 * bl, 2 * bl, 2 * bl), 180, 90);
    path.lineTo(x + w - br, y + h);
    path.arcTo(QRectF(x + w - 2 * br, y + h - 2 * br, 2 * br, 2 * br), 270, 90);
    path.closeSubpath();
    return path;
}

void RQVexoCustomButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A background image, tiled as a brush, takes the place of any colour; with neither image nor
    // colour, the fill is transparent.
    const QImage image = m_mouseDown && !m_selectedBackgroundImage.isNull() ? m_selectedBackgroundImage
                                                                            : m_defaultBackgroundImage;
    QBrush fill(Qt::transparent);
    if (!image.isNull()) {
        fill = QBrush(image);
    } else {
        const QColor color = m_mouseDown && m_selectedBackgroundColor.isValid() ? m_selectedBackgroundColor
                                                                                : m_defaultBackgroundColor;
        if (color.isValid())
            fill = QBrush(color);
    }
    painter.fillPath(backgroundPath(QRectF(rect()), m_rectCorners, m_radius), fill);

    const QRectF textRect = titleRect();
    const QColor color = shownTitleColor();
    painter.setFont(shownFont());
    painter.setPen(color);
    painter.drawText(textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shownTitle());
    // Qt fonts have single lines only: the second line of a double style is drawn here.
    if (m_textUnderLineStyle == 2 || m_textUnderLineStyle == 4) {
        const QFontMetricsF metrics(fontForLook());
        // Offsets are measured from the baseline, positive downward. The extra underline sits two
        // line widths below the font's underline, and the extra strike line two line widths below
        // the strike-out line, since strikeOutPos counts upward.
        const double offset = m_textUnderLineStyle == 2 ? metrics.underlinePos() + 2 * metrics.lineWidth()
                                                        : -metrics.strikeOutPos() + 2 * metrics.lineWidth();
        const double baseline = metrics.ascent();
        painter.setPen(QPen(color, metrics.lineWidth()));
        // Antialiasing is turned off so the thin extra lines are drawn without blended edges.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // One line is drawn per wrapped text line: a text line counts while its full height fits
        // in textRect, with half a pixel allowed for rounding.
        for (double lineTop = textRect.top(); lineTop + metrics.height() <= textRect.bottom() + 0.5;
             lineTop += metrics.lineSpacing()) {
            const double yLine = lineTop + baseline + offset;
            painter.drawLine(QPointF(textRect.left(), yLine), QPointF(textRect.right(), yLine));
        }
    }
}

void RQVexoCustomButton::mousePressEvent(QMouseEvent* event)
{
    // Only a left press inside the view starts the selected look.
    if (event->button() != Qt::LeftButton)
        return;
    if (rect().contains(event->position().toPoint()))
        setMouseDown(true);
}

void RQVexoCustomButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a matching press inside does nothing, so a press made elsewhere and
    // dragged onto the button never sends the action.
    if (event->button() != Qt::LeftButton || !m_mouseDown)
        return;
    setMouseDown(false);
    update();
    // A release outside restores the default look but sends no action.
    if (rect().contains(event->position().toPoint()))
        sendAction();
}

void RQVexoCustomButton::sendAction()
{
    if (!m_target || m_action.isEmpty())
        return;
    // The action must name a method taking one QObject*; a target without such a method is skipped
    // before invokeMethod is called.
    const QByteArray signature = QMetaObject::normalizedSignature(m_action + "(QObject*)");
    if (m_target->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    // Called directly, so the action runs before the release handler returns.
    QMetaObject::invokeMethod(m_target.data(), m_action.constData(), Qt::DirectConnection,
                              Q_ARG(QObject*, this));
}

void RQVexoCustomButton::enterEvent(QEnterEvent*)
{
    // The cursor changes only when m_isHandCursor is set.
    if (m_isHandCursor)
        setCursor(Qt::PointingHandCursor);
}

void RQVexoCustomButton::leaveEvent(QEvent*)
{
    if (m_isHandCursor)
        setCursor(Qt::ArrowCursor);
}
