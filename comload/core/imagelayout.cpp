#include "comload/core/imagelayout.h"

namespace comload {

namespace {
constexpr int kCurrentLayoutVersion = 70219;
} // namespace

Zorb03Layout layoutForVersion(const QString& versionNumber) {
    if (versionNumber.trimmed().isEmpty())
        return Zorb03Layout::Current;
    return versionNumber.trimmed().toInt() >= kCurrentLayoutVersion ? Zorb03Layout::Current
                                                                    : Zorb03Layout::Earlier;
}

ImageLayout imageLayoutOf(int instrumentType, Zorb03Layout layout) {
    constexpr SectionLayout deviations{0, kDeviationRecordSize};
    switch (instrumentType) {
    case 1:
        return {3, {{{0, kZorb01RecordSize}, {0, kZorb01RecordSize}, deviations}}};
    case 5:
        return {1, {{{kZorb02Reserved, kZorb02RecordSize}}}};
    case 3: {
        const std::size_t basic =
            layout == Zorb03Layout::Current ? kZorb03RecordSize : kZorb03EarlierBasicSize;
        return {3, {{{0, basic}, {0, kZorb03RecordSize}, deviations}}};
    }
    default:
        return {3, {{{0, kZorb03RecordSize}, {0, kZorb03RecordSize}, deviations}}};
    }
}

} // namespace comload
