#include "ui/controls/RQLineLimitedTextField.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

struct Line
{
    QString text;
    qsizetype start = 0; // in the whole text
    qsizetype length = 0;
    double y = 0;
    double naturalWidth = 0;
    bool elide = false;
};

// Lays `text` out line by line as the field shows it: paragraphs at the text's line
// breaks, each wrapped at word boundaries within `width`. Stops after `limit` lines
// (0: every line), so a long text costs no more than the lines asked for: a long
// paragraph is laid out from a prefix that grows until it gives those lines.
QList<Line> collectLines(const QString& text, const QFont& font, double width, qsizetype limit, double* y)
{
    QList<Line> lines;
    const QFontMetricsF metrics(font);
    const double averageWidth = std::max(1.0, metrics.averageCharWidth());
    qsizetype paragraphStart = 0;
    for (;;) {
        qsizetype paragraphEnd = text.indexOf(QLatin1Char('\n'), paragraphStart);
        if (paragraphEnd < 0)
            paragraphEnd = text.size();
        const qsizetype paragraphLength = paragraphEnd - paragraphStart;
        const qsizetype wanted = limit > 0 ? limit - lines.size() : -1;
        // Enough text for the lines wanted at this width, twice over.
        qsizetype chunk = paragraphLength;
        if (wanted > 0) {
            const double estimate = std::max(256.0, 2.0 * double(wanted + 1) * (width / averageWidth + 1));
            chunk = estimate < double(paragraphLength) ? qsizetype(estimate) : paragraphLength;
        }
        QList<Line> laid;
        for (;;) {
            laid.clear();
            const bool whole = chunk == paragraphLength;
            QTextLayout layout(text.mid(paragraphStart, chunk), font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                laid.append({QString(), paragraphStart + line.textStart(), line.textLength(), 0,
                             line.naturalTextWidth()});
                // Of a prefix, every line but the last is as the whole paragraph breaks it.
                if (wanted > 0 && laid.size() >= wanted + (whole ? 0 : 1))
                    break;
            }
            layout.endLayout();
            if (whole || (wanted > 0 && laid.size() > wanted)) {
                if (wanted > 0 && laid.size() > wanted)
                    laid.resize(wanted);
                break;
            }
            chunk = std::min(paragraphLength, chunk * 2);
        }
        if (laid.isEmpty())
            laid.append({QString(), paragraphStart, 0, 0, 0});
        for (Line& line : laid) {
            line.text = text.mid(line.start, line.length);
            line.y = *y;
            *y += metrics.lineSpacing();
            lines.append(std::move(line));
        }
        if (paragraphEnd == text.size() || (limit > 0 && lines.size() >= limit))
            break;
        paragraphStart = paragraphEnd + 1;
    }
    return lines;
}

// The lines the field shows: at most `maximumLines` (0: no limit); when the text goes
// on, the last one takes as much of the rest as reaches past the field's edge, to be cut
// there with an ellipsis.
QList<Line> layoutLines(const QString& text, const QFont& font, double width, int maximumLines,
                        double* height)
{
    const QFontMetricsF metrics(font);
    double y = 0;
    // One line more than shown tells whether the text goes on.
    QList<Line> lines = collectLines(text, font, width, maximumLines > 0 ? maximumLines + 1 : 0, &y);
    if (maximumLines > 0 && lines.size() > maximumLines) {
        lines.resize(maximumLines);
        y = maximumLines * metrics.lineSpacing();
        Line& last = lines.last();
        qsizetype length = std::max<qsizetype>(64, 2 * last.length);
        for (;;) {
            last.text = text.mid(last.start, length).replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (last.start + length >= text.size() || metrics.horizontalAdvance(last.text) > width)
                break;
            length *= 2;
        }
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
    // The field draws its text as it stands; a text that looks like markup is no document.
    setTextFormat(Qt::PlainText);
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

int RQLineLimitedTextField::widthHint() const
{
    // As a word-wrapping label measures itself: the width its text takes wrapped at 80
    // average characters, or at half or a quarter of that when it is only a line or
    // two; here of the lines the field can show, not of the whole text.
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    const int extra = 2 * margin() + margins.left() + margins.right();
    const int first = std::min(int(metrics.averageCharWidth() * 80), maximumWidth()) - extra;
    const double lineSpacing = metrics.lineSpacing();
    auto measure = [&](int width, double* height) {
        const QList<Line> lines = layoutLines(text(), font(), width, m_maximumNumberOfLines, height);
        double widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, line.elide ? double(width) : line.naturalWidth);
        return int(std::ceil(widest));
    };
    if (text().isEmpty())
        return extra;
    double height = 0;
    int shown = measure(first, &height);
    if (height < 4 * lineSpacing && shown > first / 2)
        shown = measure(first / 2, &height);
    if (height < 2 * lineSpacing && shown > first / 4)
        shown = measure(first / 4, &height);
    return shown + extra;
}

QSize RQLineLimitedTextField::sizeHint() const
{
    ensurePolished();
    return QSize(widthHint(), heightForWidth(width() > 0 ? width() : 200));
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
