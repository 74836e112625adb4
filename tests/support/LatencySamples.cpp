/*
 * Keeps latency samples in milliseconds in the order they were added and derives the figures of a
 * summary. percentile() sorts a copy, so first() still gives the earliest sample.
 */
#include "support/LatencySamples.h"

#include <algorithm>
#include <cmath>

void LatencySamples::add(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    add(std::chrono::duration<double, std::milli>(to - from).count());
}

double LatencySamples::percentile(double p) const
{
    if (m_ms.isEmpty())
        return 0;
    QList<double> sorted = m_ms;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank: p 99 over 200 samples gives ceil(198) = 198, the 198th smallest; p 0 gives
    // rank 0, which is clamped to the smallest.
    const auto rank = qsizetype(std::ceil(p / 100.0 * double(sorted.size())));
    return sorted[std::clamp<qsizetype>(rank - 1, 0, sorted.size() - 1)];
}

double LatencySamples::max() const
{
    return m_ms.isEmpty() ? 0 : *std::max_element(m_ms.begin(), m_ms.end());
}

QString LatencySamples::summary() const
{
    return QStringLiteral("n %1, first %2 ms, median %3 ms, p99 %4 ms, max %5 ms")
        .arg(count())
        .arg(first(), 0, 'f', 2)
        .arg(median(), 0, 'f', 2)
        .arg(percentile(99), 0, 'f', 2)
        .arg(max(), 0, 'f', 2);
}
