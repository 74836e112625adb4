#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>

// A self-drawn text button: a colour or tiled-image background with corners rounded
// one by one, a title with its own font, colour, alignment and line style, and a
// target/action sent when a press that began inside is released inside. While
// pressed it draws the selected variant of each value.
class RQVexoCustomButton : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoCustomButton(QWidget* parent = nullptr);

    // rectCorners bits (top = the visual top edge).
    enum Corner { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = -1 };

    bool mouseDown() const { return m_mouseDown; }
    void setMouseDown(bool down);
    bool isHandCursor() const { return m_isHandCursor; }
    void setIsHandCursor(bool hand) { m_isHandCursor = hand; }
    int textAlignment() const { return m_textAlignment; }
    void setTextAlignment(int alignment);
    int textUnderLineStyle() const { return m_textUnderLineStyle; }
    void setTextUnderLineStyle(int style);
    QObject* target() const { return m_target.data(); }
    void setTarget(QObject* target) { m_target = target; }
    // The name of a slot of the target taking the button as a QObject*, e.g. "copyBtnClick".
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }
    double radius() const { return m_radius; }
    void setRadius(double radius);
    int rectCorners() const { return m_rectCorners; }
    void setRectCorners(int corners);

    std::optional<QString> defaultTitle() const { return m_defaultTitle; }
    void setDefaultTitle(const QString& title);
    std::optional<QString> selectedTitle() const { return m_selectedTitle; }
    void setSelectedTitle(const QString& title);
    QColor defaultTitleColor() const { return m_defaultTitleColor; }
    void setDefaultTitleColor(const QColor& color);
    QColor selectedTitleColor() const { return m_selectedTitleColor; }
    void setSelectedTitleColor(const QColor& color);
    std::optional<QFont> defaultFont() const { return m_defaultFont; }
    void setDefaultFont(const QFont& font);
    std::optional<QFont> selectedFont() const { return m_selectedFont; }
    void setSelectedFont(const QFont& font);
    QImage defaultBackgroundImage() const { return m_defaultBackgroundImage; }
    void setDefaultBackgroundImage(const QImage& image);
    QImage selectedBackgroundImage() const { return m_selectedBackgroundImage; }
    void setSelectedBackgroundImage(const QImage& image);
    QColor defaultBackgroundColor() const { return m_defaultBackgroundColor; }
    void setDefaultBackgroundColor(const QColor& color);
    QColor selectedBackgroundColor() const { return m_selectedBackgroundColor; }
    void setSelectedBackgroundColor(const QColor& color);

    // The values the current look draws with, fallbacks applied.
    QString shownTitle() const;
    QFont shownFont() const;
    QColor shownTitleColor() const;
    // The rectangle the title is drawn in.
    QRectF titleRect() const;
    // The background outline over `area` for `corners` and `radius`.
    static QPainterPath backgroundPath(const QRectF& area, int corners, double radius);

    // Repaints counted since creation (each setter that changes a value asks for one).
    int repaintRequests() const { return m_repaintRequests; }

protected:
    // Sends the action to the target when both are set and the target has the action.
    void sendAction();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setNeedsDisplay();
    QFont fontForLook() const;

    bool m_isHandCursor = false;
    bool m_mouseDown = false;
    int m_textAlignment = 0;
    int m_textUnderLineStyle = 0;
    QPointer<QObject> m_target;
    QByteArray m_action;
    double m_radius = 0;
    int m_rectCorners = 0;
    std::optional<QString> m_defaultTitle;
    std::optional<QString> m_selectedTitle;
    QColor m_defaultTitleColor;
    QColor m_selectedTitleColor;
    std::optional<QFont> m_defaultFont;
    std::optional<QFont> m_selectedFont;
    QImage m_defaultBackgroundImage;
    QImage m_selectedBackgroundImage;
    QColor m_defaultBackgroundColor;
    QColor m_selectedBackgroundColor;
    int m_repaintRequests = 0;
};
