#pragma once
// Decoding the flash image of a ЗОРБЕЛ.01, .02 or .03 into rows of the measurement table.
//
// The sections and record sizes of each generation are in imagelayout.h; the third section
// (deviations) is not read.
// Before any row is made, the sections the counts claim must fit in the image: an image whose
// counts run past its end is refused whole (it would otherwise be read from the stale rest of the
// download buffer).
//
// With the append reference, records not later than the newest stored row of their section are
// passed over (ЗОРБЕЛ.03 and .02; ЗОРБЕЛ.01 records carry no time) and the rows added are reported.

#include "comload/core/imagelayout.h"
#include "comload/core/measurementtable.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace comload {

// Date and time of a record as the instrument stores them; second is absent on ЗОРБЕЛ.02.
struct RecordStamp {
    int year = 0; // since 2000
    int month = 0, day = 0, hour = 0, minute = 0;
    std::optional<int> second;
};

// True when the record is later than the reference text "DD.MM.YYYYHH:MM:SS" (year, month, day,
// hour, minute, second compared in this order; the second only when the record has one).
bool IsLaterRecord(const QString& reference, const RecordStamp& record);

// The concrete class for a coefficient of variation V (%) and a mean strength R (MPa):
// x = (1 - 1.64 V / 100) R; "B" and the largest class value not above x ("-" below 3.5).
QString ClassFromStrength(double V, double R);

// "HH:MM:SS" (or "HH:MM" without second); a part out of range is written "00".
QString timeText(int hour, int minute, std::optional<int> second);
// "DD.MM.YYYY" with year 2000 + year; a day 0 or above 31 and a month 0 or above 12 are "01".
QString dateText(int day, int month, int year);

enum class Section { Basic, Individual };

// One "Дополнение" message: the rows added to one section.
struct AppendReport {
    Section section;
    int added = 0;
};
QString appendMessage(const AppendReport& report); // "Добавлено записей в базовый метод: N"
inline const QString kAppendCaption = QStringLiteral("Дополнение");

// The newest stored row of each section, as newestStoredStamp gives them.
struct AppendReference {
    QString basic = kNoStoredStamp;
    QString individual = kNoStoredStamp;
    QString any = kNoStoredStamp; // the last row of either method (ЗОРБЕЛ.02)
};

struct DecodedImage {
    QString error;                     // the image is refused: no rows
    std::vector<MeasurementRow> rows;  // basic section first
    std::vector<AppendReport> reports; // messages of an append, in the order to show
    bool ok() const { return error.isEmpty(); }
};

DecodedImage flash2zorb03(std::span<const std::uint8_t> image, Zorb03Layout layout,
                          const std::optional<AppendReference>& append);
DecodedImage flash2zorb01(std::span<const std::uint8_t> image, bool append);
DecodedImage flash2zorb02(std::span<const std::uint8_t> image,
                          const std::optional<AppendReference>& append);

// The decoder for an InstrumentType code (1 ЗОРБЕЛ.01, 3 ЗОРБЕЛ.03, 5 ЗОРБЕЛ.02). A new table
// decodes nothing for any other code; an append decodes any other code as ЗОРБЕЛ.02.
DecodedImage decodeImage(std::span<const std::uint8_t> image, int instrumentType,
                         Zorb03Layout layout, const std::optional<AppendReference>& append);

} // namespace comload
