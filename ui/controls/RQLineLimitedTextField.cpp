#include "ui/controls/RQLineLimitedTextField.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

struct Line
{
    QString text;
    qsizetype start = 0; // in the whole text
    double y = 0;
    bool elide = false;
};

// Lays `text` out line by line as the field shows it: paragraphs at the text's line
// breaks, each wrapped at word boundaries within `width`.
QList<Line> layoutLines(const QString& text, const QFont& font, double width, int maximumLines,
                        double* height)
{
    QList<Line> lines;
    const QFontMetricsF metrics(font);
    double y = 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    qsizetype paragraphStart = 0;
    for (const QString& paragraph : paragraphs) {
        const qsizetype linesBefore = lines.size();
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(
                {paragraph.mid(line.textStart(), line.textLength()), paragraphStart + line.textStart(), y});
            y += metrics.lineSpacing();
        }
        layout.endLayout();
        if (lines.size() == linesBefore) {
            lines.append({QString(), paragraphStart, y});
            y += metrics.lineSpacing();
        }
        paragraphStart += paragraph.size() + 1;
    }
    if (maximumLines > 0 && lines.size() > maximumLines) {
        lines = lines.mid(0, maximumLines);
        y = maximumLines * metrics.lineSpacing();
        // The last line shown takes the rest of the text, cut at the field's edge.
        Line& last = lines.last();
        last.text = text.mid(last.start).replace(QLatin1Char('\n'), QLatin1Char(' '));
        last.elide = true;
    }
    if (height)
        *height = lines.isEmpty() ? 0 : y - metrics.leading();
    return lines;
}

} // namespace

RQLineLimitedTextField::RQLineLimitedTextField(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void RQLineLimitedTextField::setMaximumNumberOfLines(int lines)
{
    m_maximumNumberOfLines = lines;
    updateGeometry();
    update();
}

double RQLineLimitedTextField::layoutHeight(const QString& text, const QFont& font, double width,
                                            int maximumLines)
{
    if (text.isEmpty())
        return 0;
    double height = 0;
    layoutLines(text, font, width, maximumLines, &height);
    return std::ceil(height);
}

int RQLineLimitedTextField::lineCount(const QString& text, const QFont& font, double width)
{
    if (text.isEmpty())
        return 0;
    return int(layoutLines(text, font, width, 0, nullptr).size());
}

int RQLineLimitedTextField::heightForWidth(int width) const
{
    return int(layoutHeight(text(), font(), width, m_maximumNumberOfLines));
}

QSize RQLineLimitedTextField::sizeHint() const
{
    return QSize(QLabel::sizeHint().width(), heightForWidth(width() > 0 ? width() : 200));
}

QSize RQLineLimitedTextField::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width() > 0 ? width() : 200));
}

void RQLineLimitedTextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    const QRectF area = contentsRect();
    const QList<Line> lines = layoutLines(text(), font(), area.width(), m_maximumNumberOfLines, nullptr);
    for (int i = 0; i < lines.size(); ++i) {
        const QString shown =
            lines[i].elide ? metrics.elidedText(lines[i].text, Qt::ElideRight, area.width()) : lines[i].text;
        const QRectF lineRect(area.left(), area.top() + lines[i].y, area.width(), metrics.lineSpacing());
        painter.drawText(lineRect, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop, shown);
    }
}
