/*
 * Fills a 300-entry table that maps decibels to a meter level between 0 and 1, and looks readings
 * up in it.
 */
#include "services/speech/RQVolumeSize.h"

#include <cmath>

RQVolumeSize::RQVolumeSize()
{
    // resolution = -60/299 ≈ -0.2007 dB per entry, so the scale factor ≈ -4.983 turns a negative
    // power into a non-negative index.
    const double resolution = kMinDecibels / (kEntries - 1);
    m_scaleFactor = static_cast<float>(1.0 / resolution);
    // 10^(0.05·-60) = 0.001. Subtracting it and dividing by 0.999 maps entry 0 to 1.0 and entry
    // 299 to 0.0.
    const double minAmplitude = std::pow(10.0, 0.05 * kMinDecibels);
    const double amplitudeRange = 1.0 - minAmplitude;
    for (int i = 0; i < kEntries; ++i) {
        const double amplitude = std::pow(10.0, 0.05 * (i * resolution));
        m_meterTable[static_cast<size_t>(i)] =
            static_cast<float>((amplitude - minAmplitude) / amplitudeRange);
    }
}

float RQVolumeSize::valueForPower(float power) const
{
    if (power < kMinDecibels)
        return 0.0f;
    if (power >= 0.0f)
        return 1.0f;
    // Truncates toward zero: -30 dB × -4.983 = 149.5, which gives index 149.
    int index = static_cast<int>(power * m_scaleFactor);
    // -60 dB itself lands on the last entry; rounding never reaches past it.
    if (index >= kEntries)
        index = kEntries - 1;
    return m_meterTable[static_cast<size_t>(index)];
}
