/*
 * Implements a layered push button. Layout setters store a value and rebuild the image and title
 * layer frames, and colour and state setters go through animateColorWithState. paintEvent draws
 * the background, tinted image, title and border from those frames and from presentedColor. Mouse
 * handling keeps m_mouseDown and flips m_state on press, on drag-out cancel and on a momentary
 * release; each state change restarts the colour animations toward the normal or highlight set.
 * m_layerColors holds each layer's target colour, and a running animation supplies the colours in
 * between.
 */
#include "ui/controls/RQCustomButton.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

RQCustomButton::RQCustomButton(QWidget* parent) : QPushButton(parent)
{
    // Tab reaches it and Space presses it (QAbstractButton's keys, which send clicked); a
    // click of the pointer leaves the focus where it is.
    setFocusPolicy(Qt::TabFocus);
    // Both layers are built here with no title and no image, so both start detached until the
    // setters rebuild them.
    setup();
    setupImageLayer();
    setupTitleLayer();
}

void RQCustomButton::setup()
{
    m_layerColors[BackgroundColor] = QColor(Qt::red); // until the first colour update
    // m_alpha follows the enabled state only as read here and in awakeFromNib; changeEvent does
    // not update it.
    m_alpha = isEnabled() ? 1.0 : 0.5;
}

void RQCustomButton::awakeFromNib()
{
    m_tracking = true;
    setProperty("vexoTracksPointer", true);
    m_alpha = isEnabled() ? 1.0 : 0.5;
    update();
}

QPointF RQCustomButton::imageOrigin(int position, bool hug, const QSizeF& button, const QSizeF& image,
                                    const QSizeF& title, double s)
{
    const double W = button.width(), H = button.height();
    const double iw = image.width(), ih = image.height(), tw = title.width(), th = title.height();
    // Leading and trailing are treated exactly as left and right. NoImage has no case and falls to
    // the origin, but setupImageLayer never places an image for it.
    switch (position) {
    case ImageOnly:
    case ImageOverlaps:
        return {(W - iw) / 2, (H - ih) / 2};
    case ImageLeft:
    case ImageLeading:
        // With hug, image and title are centred as one group with a gap of twice the spacing. For
        // W=100, iw=20, tw=40 and s=5, the image is at x=15 and the title at x=45. Without hug,
        // the image sits s in from its edge and the title s in from the opposite edge.
        return {hug ? (W - iw - tw) / 2 - s : s, (H - ih) / 2};
    case ImageRight:
    case ImageTrailing:
        return {hug ? (W - iw + tw) / 2 + s : W - iw - s, (H - ih) / 2};
    case ImageBelow:
        return {(W - iw) / 2, hug ? (H - ih + th) / 2 + s : H - ih - s};
    case ImageAbove:
        return {(W - iw) / 2, hug ? (H - ih - th) / 2 - s : s};
    default:
        return {0, 0};
    }
}

QPointF RQCustomButton::titleOrigin(int position, bool hug, const QSizeF& button, const QSizeF& image,
                                    const QSizeF& title, double s)
{
    const double W = button.width(), H = button.height();
    const double iw = image.width(), ih = image.height(), tw = title.width(), th = title.height();
    // Each case mirrors imageOrigin, so the two boxes fall on opposite sides of the gap. ImageOnly
    // falls to the origin, but setupTitleLayer never places a title for it.
    switch (position) {
    case NoImage:
    case ImageOverlaps:
        return {(W - tw) / 2, (H - th) / 2};
    case ImageLeft:
    case ImageLeading:
        return {hug ? (W + iw - tw) / 2 + s : W - tw - s, (H - th) / 2};
    case ImageRight:
    case ImageTrailing:
        return {hug ? (W - iw - tw) / 2 - s : s, (H - th) / 2};
    case ImageBelow:
        return {(W - tw) / 2, hug ? (H - ih - th) / 2 - s : s};
    case ImageAbove:
        return {(W - tw) / 2, hug ? (H + ih - th) / 2 + s : H - th - s};
    default:
        return {0, 0};
    }
}

void RQCustomButton::setState(int state)
{
    m_state = state;
    // This runs even when the state is unchanged; a layer already at its target colour then starts
    // no animation.
    animateColorWithState(state);
}

void RQCustomButton::setMomentary(bool momentary)
{
    m_momentary = momentary;
    animateColorWithState(m_state);
}

void RQCustomButton::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    setProperty("vexoCornerRadius", radius); // for the focus ring
    update();
}

void RQCustomButton::setBorderWidth(double width)
{
    m_borderWidth = width;
    update();
}

void RQCustomButton::setSpacing(double spacing)
{
    m_spacing = spacing;
    setupImageLayer();
    setupTitleLayer();
}

void RQCustomButton::setColor(ColorKey key, int highlight, const QColor& color)
{
    m_colors[key][highlight] = color;
    animateColorWithState(m_state);
}

void RQCustomButton::setTitle(const QString& title)
{
    setText(title);
    setupTitleLayer();
}

void RQCustomButton::setImage(const QImage& image)
{
    m_image = image;
    setupImageLayer();
}

void RQCustomButton::setImagePosition(int position)
{
    m_imagePosition = position;
    setupImageLayer();
    setupTitleLayer();
}

void RQCustomButton::setImageHugsTitle(bool hug)
{
    // The layers are not rebuilt here; the value is read at the next setupImageLayer or
    // setupTitleLayer.
    m_imageHugsTitle = hug;
}

QColor RQCustomButton::presentedColor(ColorKey key) const
{
    // Otherwise the target colour is returned, which is invalid for a key whose colour was never
    // set.
    if (isAnimating(key))
        return m_animations[key]->currentValue().value<QColor>();
    return m_layerColors[key];
}

bool RQCustomButton::isAnimating(ColorKey key) const
{
    return m_animations[key] && m_animations[key]->state() == QAbstractAnimation::Running;
}

void RQCustomButton::animateColorWithState(int state)
{
    // Running animations are stopped and dropped. Each new animation starts from the previous
    // target in m_layerColors, not from the colour shown part-way.
    for (QVariantAnimation*& animation : m_animations) {
        if (animation) {
            animation->stop();
            animation->deleteLater();
            animation = nullptr;
        }
    }
    // Only state 1 picks the highlight set and the on duration; every other value picks the normal
    // set and the off duration.
    const int set = state == 1 ? 1 : 0;
    const double duration = state == 1 ? m_onAnimateDuration : m_offAnimateDuration;
    for (ColorKey key : {BorderColor, BackgroundColor, ImageColor, TitleColor})
        animateLayer(key, m_colors[key][set], duration);
    update();
}

void RQCustomButton::animateLayer(ColorKey key, const QColor& color, double duration)
{
    // A colour of none leaves the layer as it is, so a button whose background is never
    // set keeps the red of its set-up.
    if (!color.isValid() || m_layerColors[key] == color)
        return;
    ++m_animationsStarted;
    const QColor from = m_layerColors[key];
    // The target is stored before the animation starts, so layerColor reports the end value at
    // once.
    m_layerColors[key] = color;
    // A layer without a colour yet animates from transparent.
    const auto visible = [](const QColor& c) { return c.isValid() ? c : QColor(Qt::transparent); };
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(visible(from));
    animation->setEndValue(color);
    // Seconds become whole milliseconds, so 0.25 gives 250; a negative duration becomes 0.
    animation->setDuration(qMax(0, int(std::lround(duration * 1000))));
    // Each animation step repaints the button, and paintEvent reads the current value through
    // presentedColor.
    connect(animation, &QVariantAnimation::valueChanged, this, [this]() { update(); });
    m_animations[key] = animation;
    animation->start();
}

void RQCustomButton::setupImageLayer()
{
    // With no image, or with NoImage, the layer is detached and paintEvent draws no image.
    if (m_image.isNull() || m_imagePosition == NoImage) {
        m_imageLayer.attached = false;
        update();
        return;
    }
    // The title size is needed because the hugging positions centre the image and the title
    // together.
    const QSizeF titleSize = QFontMetricsF(font()).size(Qt::TextSingleLine, text());
    const QSizeF imageSize = m_image.deviceIndependentSize();
    const QPointF origin =
        imageOrigin(m_imagePosition, m_imageHugsTitle, size(), imageSize, titleSize, m_spacing);
    m_imageLayer.frame = QRectF(rect());
    // The origin is rounded to whole points, and the image keeps its device-independent size.
    m_imageLayer.maskFrame = QRectF(QPointF(std::round(origin.x()), std::round(origin.y())), imageSize);
    m_imageLayer.attached = true;
    update();
}

void RQCustomButton::setupTitleLayer()
{
    // ImageOnly hides the title even when text is set.
    if (text().isEmpty() || m_imagePosition == ImageOnly) {
        m_titleLayer.attached = false;
        update();
        return;
    }
    const QSizeF titleSize = QFontMetricsF(font()).size(Qt::TextSingleLine, text());
    // A null image counts as zero size in the offsets.
    const QSizeF imageSize = m_image.isNull() ? QSizeF(0, 0) : m_image.deviceIndependentSize();
    const QPointF origin =
        titleOrigin(m_imagePosition, m_imageHugsTitle, size(), imageSize, titleSize, m_spacing);
    // The origin is rounded and the size rounded up, so the frame is always at least as large as
    // the string it holds.
    m_titleLayer.frame = QRectF(std::round(origin.x()), std::round(origin.y()), std::ceil(titleSize.width()),
                                std::ceil(titleSize.height()));
    m_titleLayer.string = text();
    m_titleLayer.font = font();
    m_titleLayer.attached = true;
    update();
}

void RQCustomButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to every layer drawn below it.
    painter.setOpacity(m_alpha);
    QPainterPath outline;
    // The same rounded rectangle clips every layer and is also the path the border strokes.
    outline.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.setClipPath(outline);
    const QColor background = presentedColor(BackgroundColor);
    if (background.isValid())
        painter.fillPath(outline, background);

    const QColor tint = presentedColor(ImageColor);
    if (m_imageLayer.attached && tint.isValid()) {
        // The image is scaled to device pixels for the screen's pixel ratio; a 16×16 mask at ratio
        // 2 becomes 32×32 pixels.
        const QSize pixels = (m_imageLayer.maskFrame.size() * devicePixelRatioF()).toSize();
        QImage silhouette = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tintPainter(&silhouette);
        // SourceIn keeps the image's alpha and replaces every colour with the tint, giving a
        // one-colour silhouette.
        tintPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tintPainter.fillRect(silhouette.rect(), tint);
        tintPainter.end();
        // Setting the ratio back makes drawImage lay the 32 pixels over 16 points.
        silhouette.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(m_imageLayer.maskFrame.topLeft(), silhouette);
    }

    const QColor title = presentedColor(TitleColor);
    if (m_titleLayer.attached) {
        painter.setFont(m_titleLayer.font);
        // A title with no colour set falls back to the palette's button text colour.
        painter.setPen(title.isValid() ? title : palette().color(QPalette::ButtonText));
        painter.drawText(m_titleLayer.frame, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         m_titleLayer.string);
    }

    const QColor border = presentedColor(BorderColor);
    // A zero width or a border colour that was never set draws no border.
    if (m_borderWidth > 0 && border.isValid()) {
        painter.setPen(QPen(border, 2 * m_borderWidth)); // half of it lies outside the clip
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}

void RQCustomButton::flipState()
{
    // Every state other than 1 flips to 1.
    setState(m_state == 1 ? 0 : 1);
}

void RQCustomButton::cancelPress()
{
    // Clearing m_mouseDown makes the coming release send no click, and the flip restores the state
    // held before the press.
    m_mouseDown = false;
    flipState();
}

void RQCustomButton::mousePressEvent(QMouseEvent* event)
{
    // The QPushButton handler is not called, so its own press handling is bypassed and the click
    // is sent from mouseReleaseEvent.
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    m_mouseDown = true;
    // The flip shows at once, so the new state is visible while the button is held.
    flipState();
}

// The pointer grab of a press holds back Leave until the release, so leaving while
// pressed is seen in the moves.
void RQCustomButton::mouseMoveEvent(QMouseEvent* event)
{
    // This does nothing until awakeFromNib turns tracking on; after cancelPress, later moves do
    // nothing either.
    if (m_tracking && m_mouseDown && !rect().contains(event->position().toPoint()))
        cancelPress();
}

void RQCustomButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // With tracking, a release outside cancels the press as a drag-out would; with tracking off, a
    // release outside still clicks.
    if (m_tracking && m_mouseDown && !rect().contains(event->position().toPoint()))
        cancelPress();
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    // A momentary button pressed from 0 goes to 1 and back, so it sends clicked(false); a toggling
    // button stays at 1 and sends clicked(true).
    if (m_momentary)
        flipState();
    Q_EMIT clicked(m_state == 1);
}

void RQCustomButton::enterEvent(QEnterEvent*)
{
    // This only flips while a press is still held; once cancelPress has cleared m_mouseDown,
    // coming back in changes nothing.
    if (m_tracking && m_mouseDown)
        flipState();
}

void RQCustomButton::leaveEvent(QEvent*)
{
    if (m_tracking && m_mouseDown)
        cancelPress();
}

void RQCustomButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // Only the title layer is rebuilt on resize; the image layer keeps the frame from its last
    // setupImageLayer call.
    setupTitleLayer();
}

void RQCustomButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // A new font changes the title's size, and with it the title's frame.
    if (event->type() == QEvent::FontChange)
        setupTitleLayer();
}
