#pragma once
// Lengths of the report layer. Everything inside is in millimetres (double); templates that were
// drawn in report pixels (96 per inch) or fonts given in points are converted at the edges.

namespace platform::report {

inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kReportPixelsPerInch = 96.0;
inline constexpr double kPointsPerInch = 72.0;

constexpr double pixelsToMm(double pixels) {
    return pixels * kMillimetresPerInch / kReportPixelsPerInch;
}
constexpr double mmToPixels(double mm) {
    return mm * kReportPixelsPerInch / kMillimetresPerInch;
}

// Font sizes are kept in report pixels; a size in points (1/72 inch) becomes 4/3 as many pixels.
constexpr double pointsToPixels(double points) {
    return points * kReportPixelsPerInch / kPointsPerInch;
}

// Device pixels per millimetre of a device with the given resolution in dots per inch.
constexpr double dotsPerMm(double dotsPerInch) {
    return dotsPerInch / kMillimetresPerInch;
}

} // namespace platform::report
