/*
 * Implements a four-look push button that draws itself and runs its own pointer logic in place of
 * QPushButton's. Pointer events go through trackPointer, which keeps m_hover in step, and then to
 * mouseDownAt or mouseUpAt, which choose a state. setButtonState stores that state, and
 * updateButtonApperaceWithState copies the look's values into the m_layer* fields, m_fontColor and
 * m_shownImage, which paintEvent and sizeHint read. Keyboard clicks arrive through clicked and
 * take the same toggle path, and every action goes out through sendActionLater once the current
 * event is done.
 */
#include "ui/controls/RQMainCustomButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

// Black is set before commonInitialize, so its pass that turns invalid colours transparent leaves
// this one colour alone.
RQMainCustomButton::RQMainCustomButton(QWidget* parent) : QPushButton(parent)
{
    m_titleColors[RQMainButtonStateNormal] = Qt::black;
    commonInitialize();
}

RQMainCustomButton::RQMainCustomButton(const QRect& frame, QWidget* parent) : QPushButton(parent)
{
    setGeometry(frame);
    commonInitialize();
}

// Fills in defaults only where a value is still zero or invalid: border width 1 for the normal,
// hover and highlight looks, 2 for selected, and transparent for any invalid border, title or
// background colour.
void RQMainCustomButton::commonInitialize()
{
    for (int look : {0, 1, 2}) {
        if (m_borderWidth[look] == 0)
            m_borderWidth[look] = 1;
    }
    if (m_borderWidth[RQMainButtonStateSelected] == 0)
        m_borderWidth[RQMainButtonStateSelected] = 2;
    for (auto* colors : {&m_borderColor, &m_titleColors, &m_backgroundColor}) {
        for (QColor& color : *colors) {
            if (!color.isValid())
                color = Qt::transparent;
        }
    }
    setCanSelected(true);
    // The button tracks the pointer and draws itself. Tab reaches it and Space or Return
    // press it (QAbstractButton's click, taken as a click of the pointer); a click of the
    // pointer leaves the focus where it is.
    setFocusPolicy(Qt::TabFocus);
    // The mouse handlers below never pass events on to QPushButton, so clicked comes from the
    // keyboard or from click(), not from the pointer.
    connect(this, &QAbstractButton::clicked, this, &RQMainCustomButton::pressedByKeyboard);
    setFlat(true);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFontColor(m_titleColors[RQMainButtonStateNormal]);
}

void RQMainCustomButton::setCanSelected(bool canSelected)
{
    m_canSelected = canSelected;
    updateButtonApperaceWithState(m_buttonState);
}

void RQMainCustomButton::setHasBorder(bool hasBorder)
{
    m_hasBorder = hasBorder;
    updateButtonApperaceWithState(m_buttonState);
}

void RQMainCustomButton::setButtonState(RQMainButtonState state)
{
    // An unchanged state returns early, so repeated hover or press calls cause no repaint.
    if (state == m_buttonState)
        return;
    m_buttonState = state;
    m_selected = state == RQMainButtonStateSelected;
    updateButtonApperaceWithState(state);
}

void RQMainCustomButton::setTitle(const QString& title)
{
    setText(title);
    setFontColor(m_titleColors[RQMainButtonStateNormal]);
    updateGeometry();
}

void RQMainCustomButton::setFontColor(const QColor& color)
{
    if (text().isEmpty() || m_fontColor == color)
        return;
    m_fontColor = color;
    update();
}

void RQMainCustomButton::setImageAbove(bool above)
{
    m_imageAbove = above;
    updateGeometry();
    update();
}

void RQMainCustomButton::updateButtonApperaceWithState(RQMainButtonState look)
{
    // A look's own image replaces m_defaultImage, so a look without one keeps whichever image was
    // shown last; m_shownImage changes only when some image exists.
    if (!m_images[look].isNull())
        m_defaultImage = m_images[look];
    if (!m_defaultImage.isNull())
        m_shownImage = m_defaultImage;
    setFontColor(m_titleColors[look]);
    if (m_hasBorder) {
        m_layerRadius = m_radius[look];
        m_layerBorderWidth = m_borderWidth[look];
        m_layerBorderColor = m_borderColor[look];
    } else {
        m_layerRadius = 0;
        m_layerBorderWidth = 0;
        m_layerBorderColor = Qt::transparent;
    }
    m_layerBackground = m_backgroundColor[look];
    update();
}

void RQMainCustomButton::mouseEntered()
{
    m_hover = true;
    if (!m_selected)
        setButtonState(RQMainButtonStateHover);
}

void RQMainCustomButton::mouseExited()
{
    m_hover = false;
    if (!m_selected)
        setButtonState(RQMainButtonStateNormal);
}

void RQMainCustomButton::mouseDownAt()
{
    m_mouseUp = false;
    if (isEnabled() && !m_selected)
        setButtonState(RQMainButtonStateHighlight);
}

void RQMainCustomButton::mouseUpAt()
{
    m_mouseUp = true;
    if (!isEnabled())
        return;
    // Toggling needs the release to be inside (m_hover), so a selected button clicked again goes
    // back to Normal, not Hover. A release outside only restores Normal on an unselected button.
    if (m_canSelected && m_hover) {
        m_selected = !m_selected;
        setButtonState(m_selected ? RQMainButtonStateSelected : RQMainButtonStateNormal);
    } else if (!m_selected) {
        setButtonState(RQMainButtonStateNormal);
    }
    if (m_hover)
        sendActionLater();
}

// As a click: the selection toggles where the button keeps one, then the action.
void RQMainCustomButton::pressedByKeyboard()
{
    if (!isEnabled())
        return;
    if (m_canSelected) {
        m_selected = !m_selected;
        // Unlike a pointer click, deselecting by key shows Hover while the pointer is over the
        // button.
        setButtonState(m_selected ? RQMainButtonStateSelected
                                  : (m_hover ? RQMainButtonStateHover : RQMainButtonStateNormal));
    }
    sendActionLater();
}

void RQMainCustomButton::sendActionLater()
{
    // Sent once the event that pressed it has been handled, like a delayed perform.
    QPointer<RQMainCustomButton> self(this);
    // The context object and the QPointer both keep the lambda from reaching a button destroyed
    // before the loop runs it.
    QTimer::singleShot(0, this, [self] {
        if (self)
            Q_EMIT self->actionTriggered(self);
    });
}

// While the button holds the pointer grab, leaving and re-entering arrive only as moves.
void RQMainCustomButton::trackPointer(const QPoint& position)
{
    // Compared with m_hover so that entered and exited each run once per crossing, whether the
    // Enter or Leave event or a move reports it first.
    const bool inside = rect().contains(position);
    if (inside && !m_hover)
        mouseEntered();
    else if (!inside && m_hover)
        mouseExited();
}

void RQMainCustomButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (!m_hover)
        mouseEntered();
}

void RQMainCustomButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    if (m_hover)
        mouseExited();
}

void RQMainCustomButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Bringing m_hover up to date before the press keeps a late Hover from the same point from
    // replacing the Highlight look set below.
    trackPointer(event->position().toPoint());
    mouseDownAt();
    event->accept();
}

void RQMainCustomButton::mouseMoveEvent(QMouseEvent* event)
{
    trackPointer(event->position().toPoint());
    event->accept();
}

void RQMainCustomButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Tracking first means a release after dragging out of the button finds m_hover false, so
    // mouseUpAt neither toggles nor sends the action.
    trackPointer(event->position().toPoint());
    mouseUpAt();
    event->accept();
}

QSize RQMainCustomButton::sizeHint() const
{
    // Example, side by side: a 16×16 icon and 40×14 text give 16 + 40 + 16 = 72 by max(16, 14) + 8
    // = 24; stacked, they give max(16, 40) + 8 = 48 by 16 + 14 + 12 = 42.
    const QSize imageSize = m_shownImage.isNull() ? QSize() : iconSize();
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
    if (m_imageAbove)
        return {std::max(imageSize.width(), textSize.width()) + 8,
                imageSize.height() + textSize.height() + 12};
    return {imageSize.width() + textSize.width() + 16, std::max(imageSize.height(), textSize.height()) + 8};
}

void RQMainCustomButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    // A stroke is centred on its path, so the shape is inset by half the border width to keep the
    // whole border inside the widget.
    const double inset = m_layerBorderWidth / 2.0;
    QPainterPath shape;
    shape.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), m_layerRadius, m_layerRadius);
    painter.fillPath(shape, m_layerBackground);
    if (m_layerBorderWidth > 0 && m_layerBorderColor.alpha() > 0)
        painter.strokePath(shape, QPen(m_layerBorderColor, m_layerBorderWidth));

    const QString title = text();
    const QSize imageSize = m_shownImage.isNull() ? QSize() : iconSize();
    const QSize textSize = title.isEmpty() ? QSize() : fontMetrics().size(Qt::TextSingleLine, title);
    QRect imageRect, textRect;
    if (m_imageAbove) {
        // Stacked example: height 42, image 16, text 14 and gap 4 give a total of 34 and top = (42
        // - 34) / 2 = 4. The gap is used only when both image and text are present.
        const int gap = imageSize.isEmpty() || textSize.isEmpty() ? 0 : 4;
        const int total = imageSize.height() + gap + textSize.height();
        const int top = (height() - total) / 2;
        imageRect = QRect((width() - imageSize.width()) / 2, top, imageSize.width(), imageSize.height());
        textRect = QRect(0, top + imageSize.height() + gap, width(), textSize.height());
    } else {
        const int gap = imageSize.isEmpty() || textSize.isEmpty() ? 0 : 6;
        const int total = imageSize.width() + gap + textSize.width();
        // Clamped at 0 so content wider than the button starts at its left edge instead of being
        // cut on both sides.
        const int left = std::max(0, (width() - total) / 2);
        imageRect = QRect(left, (height() - imageSize.height()) / 2, imageSize.width(), imageSize.height());
        textRect =
            QRect(left + imageSize.width() + gap, 0, width() - left - imageSize.width() - gap, height());
    }
    if (!m_shownImage.isNull())
        painter.drawImage(imageRect, m_shownImage);
    if (!title.isEmpty()) {
        painter.setPen(m_fontColor);
        const int flags =
            m_imageAbove || imageSize.isEmpty() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
        // Text alone, side by side, is centred in the whole button rather than in textRect.
        painter.drawText(imageSize.isEmpty() && !m_imageAbove ? rect() : textRect, flags | Qt::TextSingleLine,
                         title);
    }
}
