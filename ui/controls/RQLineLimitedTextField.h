#pragma once

#include <QLabel>

// A wrapping text field that shows at most `maximumNumberOfLines` lines, the last one
// cut with an ellipsis; text() keeps the whole text. Line breaks in the text are kept.
// The text is drawn as plain text. With a limit, only the lines shown (and one more) are
// laid out, for painting and for the size hints alike: a long text costs what a short
// one does.
class RQLineLimitedTextField : public QLabel
{
    Q_OBJECT
public:
    explicit RQLineLimitedTextField(QWidget* parent = nullptr);

    int maximumNumberOfLines() const { return m_maximumNumberOfLines; }
    void setMaximumNumberOfLines(int lines);

    // The height `text` takes when laid out as shown, wrapped at `width` in `font`, with
    // at most `maximumLines` lines (0 or fewer: no limit). An empty text measures 0.
    static double layoutHeight(const QString& text, const QFont& font, double width, int maximumLines = 0);
    // The number of lines `text` wraps into at `width`.
    static int lineCount(const QString& text, const QFont& font, double width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int widthHint() const;

    int m_maximumNumberOfLines = 0;
};
