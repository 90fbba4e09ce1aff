/*
 * Picks the ЗОРБЕЛ.03 basic layout from a version number and gives the sections for each
 * generation code, falling back to 47, 47 and 30 bytes for codes without a generation.
 */
#include "comload/core/imagelayout.h"

#include "comload/core/generations.h"

namespace comload {

namespace {
constexpr int kCurrentLayoutVersion = 70219;
} // namespace

Zorb03Layout layoutForVersion(const QString& versionNumber) {
    if (versionNumber.trimmed().isEmpty())
        return Zorb03Layout::Current;
    // Compared as a number: "069999" gives 69999, which is below 70219, so Earlier. A text that is
    // not a number reads as 0.
    return versionNumber.trimmed().toInt() >= kCurrentLayoutVersion ? Zorb03Layout::Current
                                                                    : Zorb03Layout::Earlier;
}

ImageLayout imageLayoutOf(int instrumentType, Zorb03Layout layout) {
    if (const Generation* generation = generationOfCode(instrumentType))
        return generation->layout(layout);
    constexpr SectionLayout deviations{0, kDeviationRecordSize};
    return {3, {{{0, kZorb03RecordSize}, {0, kZorb03RecordSize}, deviations}}};
}

} // namespace comload
