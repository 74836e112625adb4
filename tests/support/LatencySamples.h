#pragma once

#include <QList>
#include <QString>

#include <chrono>

// Latencies of one kind, in milliseconds, and the figures a benchmark prints of them.
class LatencySamples
{
public:
    void add(double ms) { m_ms << ms; }
    void add(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to);

    qsizetype count() const { return m_ms.size(); }
    double first() const { return m_ms.value(0); }
    double median() const { return percentile(50); }
    // Nearest-rank percentile (p in 0..100); 0 without samples.
    double percentile(double p) const;
    double max() const;
    // "n 200, first 3.10 ms, median 0.41 ms, p99 1.20 ms, max 3.10 ms"
    QString summary() const;

private:
    QList<double> m_ms;
};
