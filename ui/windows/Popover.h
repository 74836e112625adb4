#pragma once

#include <QWidget>

// A transient popover: a frameless popup that holds one content widget and closes
// when the user clicks anywhere outside it or presses Escape. The keyboard starts at
// the content's first control.
class Popover : public QWidget
{
    Q_OBJECT
public:
    explicit Popover(QWidget* parent = nullptr);

    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return m_content; }

    // Shows the popover, as large as its content's frame, next to `anchor` (global
    // coordinates): below it when there is room on the screen, else above, kept inside
    // the screen.
    void showRelativeToRect(const QRect& anchor);
    // Where showRelativeToRect places a popover of `size` on a screen of `screen`.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& screen);

    // A transient popover holding `content` (which it takes over), shown at `anchor`
    // and deleted when it closes: after a choice or a click outside it.
    static Popover* present(QWidget* content, QWidget* anchor);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* m_content = nullptr;
};
