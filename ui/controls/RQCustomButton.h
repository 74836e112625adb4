#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>

#include <array>

class QVariantAnimation;

// A push button drawn as three layers: its own (background, border, corner radius),
// an image layer showing the image as a silhouette in a tint colour, and a title
// layer. Each colour has a normal and a highlight value; the button animates between
// the two sets when its state changes (state 1 shows the highlight set). Momentary
// buttons are highlighted while pressed, the others toggle on every click. The action
// is the button's clicked(bool) signal, sent on release with the new state.
class RQCustomButton : public QPushButton
{
    Q_OBJECT
public:
    // The image positions of a button cell.
    enum ImagePosition {
        NoImage = 0,
        ImageOnly = 1,
        ImageLeft = 2,
        ImageRight = 3,
        ImageBelow = 4,
        ImageAbove = 5,
        ImageOverlaps = 6,
        ImageLeading = 7,
        ImageTrailing = 8
    };
    // The four animated colours, by layer and key path.
    enum ColorKey { BorderColor = 0, BackgroundColor = 1, ImageColor = 2, TitleColor = 3 };

    // What a layer shows; `attached` is false while it is out of the button's layer.
    struct Layer
    {
        bool attached = false;
        QRectF frame;
        QRectF maskFrame; // image layer: where the image silhouette lies
        QString string;   // title layer
        QFont font;       // title layer
    };

    explicit RQCustomButton(QWidget* parent = nullptr);

    // Called on a button loaded from a layout once its properties are set: it tracks
    // the pointer from then on (leaving while pressed cancels the press), and its
    // opacity follows the enabled state it was loaded with.
    void awakeFromNib();
    bool tracksPointer() const { return m_tracking; }

    // Image and title origins in the button's y-down coordinates.
    static QPointF imageOrigin(int position, bool hug, const QSizeF& button, const QSizeF& image,
                               const QSizeF& title, double spacing);
    static QPointF titleOrigin(int position, bool hug, const QSizeF& button, const QSizeF& image,
                               const QSizeF& title, double spacing);

    int state() const { return m_state; }
    void setState(int state);
    bool momentary() const { return m_momentary; }
    void setMomentary(bool momentary);
    bool mouseDown() const { return m_mouseDown; }
    void setMouseDown(bool down) { m_mouseDown = down; }
    double onAnimateDuration() const { return m_onAnimateDuration; }
    void setOnAnimateDuration(double seconds) { m_onAnimateDuration = seconds; }
    double offAnimateDuration() const { return m_offAnimateDuration; }
    void setOffAnimateDuration(double seconds) { m_offAnimateDuration = seconds; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

    QColor borderNormalColor() const { return m_colors[BorderColor][0]; }
    void setBorderNormalColor(const QColor& color) { setColor(BorderColor, 0, color); }
    QColor borderHighlightColor() const { return m_colors[BorderColor][1]; }
    void setBorderHighlightColor(const QColor& color) { setColor(BorderColor, 1, color); }
    QColor backgroundNormalColor() const { return m_colors[BackgroundColor][0]; }
    void setBackgroundNormalColor(const QColor& color) { setColor(BackgroundColor, 0, color); }
    QColor backgroundHighlightColor() const { return m_colors[BackgroundColor][1]; }
    void setBackgroundHighlightColor(const QColor& color) { setColor(BackgroundColor, 1, color); }
    QColor imageNormalColor() const { return m_colors[ImageColor][0]; }
    void setImageNormalColor(const QColor& color) { setColor(ImageColor, 0, color); }
    QColor imageHighlightColor() const { return m_colors[ImageColor][1]; }
    void setImageHighlightColor(const QColor& color) { setColor(ImageColor, 1, color); }
    QColor titleNormalColor() const { return m_colors[TitleColor][0]; }
    void setTitleNormalColor(const QColor& color) { setColor(TitleColor, 0, color); }
    QColor titleHighlightColor() const { return m_colors[TitleColor][1]; }
    void setTitleHighlightColor(const QColor& color) { setColor(TitleColor, 1, color); }

    QString title() const { return text(); }
    void setTitle(const QString& title);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    int imagePosition() const { return m_imagePosition; }
    void setImagePosition(int position);
    bool imageHugsTitle() const { return m_imageHugsTitle; }
    void setImageHugsTitle(bool hug);

    const Layer& imageLayer() const { return m_imageLayer; }
    const Layer& titleLayer() const { return m_titleLayer; }
    // The colour a layer holds at the key (the end value of a running animation).
    QColor layerColor(ColorKey key) const { return m_layerColors[key]; }
    // The colour drawn now, part-way through a running animation.
    QColor presentedColor(ColorKey key) const;
    bool isAnimating(ColorKey key) const;
    // Animations started since creation.
    int animationsStarted() const { return m_animationsStarted; }
    double opacity() const { return m_alpha; }

    void animateColorWithState(int state);
    void setupImageLayer();
    void setupTitleLayer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setup();
    void setColor(ColorKey key, int highlight, const QColor& color);
    void animateLayer(ColorKey key, const QColor& color, double duration);
    void flipState();
    void cancelPress();

    bool m_momentary = false;
    bool m_mouseDown = false;
    bool m_tracking = false;
    int m_state = 0;
    double m_onAnimateDuration = 0;
    double m_offAnimateDuration = 0;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    double m_spacing = 0;
    double m_alpha = 1.0;
    std::array<std::array<QColor, 2>, 4> m_colors;
    std::array<QColor, 4> m_layerColors;
    std::array<QVariantAnimation*, 4> m_animations{};
    QImage m_image;
    int m_imagePosition = NoImage;
    bool m_imageHugsTitle = false;
    Layer m_imageLayer;
    Layer m_titleLayer;
    int m_animationsStarted = 0;
};
