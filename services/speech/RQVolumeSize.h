#pragma once

#include <array>

// Decibel-to-level table for meter readings: 300 steps from 0 dB (level 1.0) down to
// -60 dB (level 0.0).
class RQVolumeSize
{
public:
    static constexpr int kEntries = 300;
    static constexpr float kMinDecibels = -60.0f;

    RQVolumeSize();

    // The level (0.0 to 1.0) of a power reading in dB.
    float valueForPower(float power) const;

    float scaleFactor() const { return m_scaleFactor; }
    const std::array<float, kEntries>& meterTable() const { return m_meterTable; }

private:
    float m_scaleFactor;
    std::array<float, kEntries> m_meterTable;
};
