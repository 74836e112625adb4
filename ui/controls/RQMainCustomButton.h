#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>

#include <array>

// The look a state button shows.
enum RQMainButtonState : quint64 {
    RQMainButtonStateNormal = 0,
    RQMainButtonStateHover = 1,
    RQMainButtonStateHighlight = 2,
    RQMainButtonStateSelected = 3,
};

// A push button with four looks (normal, hover, highlight, selected), each with its own
// corner radius, border, title colour, image and background. It tracks the pointer
// itself, toggles between selected and normal on a click (unless told not to) and then
// sends its action, actionTriggered(), on a later pass of the event loop: never inside
// the release that caused it. Tab reaches it; Space and Return press it as a click does.
// Tabs, title-bar buttons and switches of the main window.
class RQMainCustomButton : public QPushButton
{
    Q_OBJECT
public:
    // A button of a layout file: its normal title colour is black.
    explicit RQMainCustomButton(QWidget* parent = nullptr);
    // A button made in code: every colour starts clear.
    RQMainCustomButton(const QRect& frame, QWidget* parent);

    bool canSelected() const { return m_canSelected; }
    void setCanSelected(bool canSelected);
    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool hasBorder);
    // Changes the flag only, not the look.
    bool selected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool hover() const { return m_hover; }
    void setHover(bool hover) { m_hover = hover; }
    bool mouseUp() const { return m_mouseUp; }
    void setMouseUp(bool mouseUp) { m_mouseUp = mouseUp; }
    RQMainButtonState buttonState() const { return m_buttonState; }
    void setButtonState(RQMainButtonState state);

    // Per-look values (index by RQMainButtonState); they take effect at the next look applied.
    double cornerRadius(RQMainButtonState look) const { return m_radius[look]; }
    void setCornerRadius(RQMainButtonState look, double radius) { m_radius[look] = radius; }
    double borderWidth(RQMainButtonState look) const { return m_borderWidth[look]; }
    void setBorderWidth(RQMainButtonState look, double width) { m_borderWidth[look] = width; }
    QColor borderColor(RQMainButtonState look) const { return m_borderColor[look]; }
    void setBorderColor(RQMainButtonState look, const QColor& color) { m_borderColor[look] = color; }
    QColor titleColor(RQMainButtonState look) const { return m_titleColors[look]; }
    void setTitleColor(RQMainButtonState look, const QColor& color) { m_titleColors[look] = color; }
    QImage image(RQMainButtonState look) const { return m_images[look]; }
    void setImage(RQMainButtonState look, const QImage& image) { m_images[look] = image; }
    QColor backgroundColor(RQMainButtonState look) const { return m_backgroundColor[look]; }
    void setBackgroundColor(RQMainButtonState look, const QColor& color) { m_backgroundColor[look] = color; }

    QColor normalColor() const { return m_titleColors[RQMainButtonStateNormal]; }
    void setNormalColor(const QColor& color) { m_titleColors[RQMainButtonStateNormal] = color; }
    QColor hoverColor() const { return m_titleColors[RQMainButtonStateHover]; }
    void setHoverColor(const QColor& color) { m_titleColors[RQMainButtonStateHover] = color; }
    QColor highlightColor() const { return m_titleColors[RQMainButtonStateHighlight]; }
    void setHighlightColor(const QColor& color) { m_titleColors[RQMainButtonStateHighlight] = color; }
    QColor selectedColor() const { return m_titleColors[RQMainButtonStateSelected]; }
    void setSelectedColor(const QColor& color) { m_titleColors[RQMainButtonStateSelected] = color; }
    void setNormalImage(const QImage& image) { m_images[RQMainButtonStateNormal] = image; }
    void setHoverImage(const QImage& image) { m_images[RQMainButtonStateHover] = image; }
    void setHighlightImage(const QImage& image) { m_images[RQMainButtonStateHighlight] = image; }
    void setSelectedImage(const QImage& image) { m_images[RQMainButtonStateSelected] = image; }

    // The image shown last; a look without an image of its own keeps it.
    QImage defaultImage() const { return m_defaultImage; }
    void setDefaultImage(const QImage& image) { m_defaultImage = image; }

    // What is drawn now.
    QColor currentTitleColor() const { return m_fontColor; }
    QImage currentImage() const { return m_shownImage; }
    double currentCornerRadius() const { return m_layerRadius; }
    double currentBorderWidth() const { return m_layerBorderWidth; }
    QColor currentBorderColor() const { return m_layerBorderColor; }
    QColor currentBackgroundColor() const { return m_layerBackground; }

    // Sets the title and colours it with the normal title colour, whatever look is shown.
    void setTitle(const QString& title);
    QString title() const { return text(); }
    // Colours a non-empty title.
    void setFontColor(const QColor& color);
    void updateButtonApperaceWithState(RQMainButtonState look);

    // The image stands above the title instead of left of it (tabs).
    bool imageAbove() const { return m_imageAbove; }
    void setImageAbove(bool above);

    QSize sizeHint() const override;

    // The pointer events the button tracks itself (called by the event handlers).
    void mouseEntered();
    void mouseExited();
    void mouseDownAt();
    void mouseUpAt();

Q_SIGNALS:
    // The action, sent on a later pass of the event loop after a release inside.
    void actionTriggered(RQMainCustomButton* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void commonInitialize();
    void trackPointer(const QPoint& position);
    void pressedByKeyboard();
    void sendActionLater();

    bool m_canSelected = true;
    bool m_hasBorder = false;
    bool m_selected = false;
    bool m_hover = false;
    bool m_mouseUp = false;
    bool m_imageAbove = false;
    RQMainButtonState m_buttonState = RQMainButtonStateNormal;
    std::array<double, 4> m_radius{};
    std::array<double, 4> m_borderWidth{};
    std::array<QColor, 4> m_borderColor;
    std::array<QColor, 4> m_titleColors;
    std::array<QImage, 4> m_images;
    std::array<QColor, 4> m_backgroundColor;
    QImage m_defaultImage;

    QColor m_fontColor;
    QImage m_shownImage;
    double m_layerRadius = 0;
    double m_layerBorderWidth = 0;
    QColor m_layerBorderColor = Qt::transparent;
    QColor m_layerBackground = Qt::transparent;
};
