#pragma once
// The instrument's generations, one row each: everything that differs between a ЗОРБЕЛ.01, .02
// and .03 is read from here (the download, the decoders, the tabs, the commands, the reports and
// the command line). A new generation is one more row and its decoder.

#include "comload/core/flashdecoders.h"
#include "comload/core/imagelayout.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::dbf {
class Table;
}

namespace comload {

struct Generation {
    int code = 0;      // InstrumentType: the digit of the instrument's identification answer
    int rowType = 0;   // TYPE of its rows in the measurement table
    QString option;    // the value of --generation (comload and the simulated instrument)
    QString name;      // "ЗОРБЕЛ.03": tables, reports and messages
    QString shownName; // "ЗОРЕБЛ.03": the download dialog shows the instrument so
    // The sections of its flash image (only a ЗОРБЕЛ.03 has two basic record layouts).
    ImageLayout (*layout)(Zorb03Layout) = nullptr;
    DecodedImage (*decode)(std::span<const std::uint8_t> image, Zorb03Layout layout,
                           const std::optional<AppendReference>& append) = nullptr;
    int basicTab = 0;       // the main window's tab of its basic rows ("MODE=0") …
    int individualTab = 0;  // … and of its individual rows ("MODE=1")
    bool diagram = true;    // "Диаграмма": its records keep the impacts
    bool statistics = true; // "Расчет S && V"
    bool dated = true;      // records carry a date, so an append adds only the newer ones
    // Its report previews at 100 % with the export buttons and "Найти" (else a whole page).
    bool previewAtFullSize = false;
    // Fields its rows leave empty: their columns are hidden on its tabs after a decoding.
    std::vector<int> hiddenFields;
};

// Every generation, in the order of the main window's tabs.
const std::vector<Generation>& generations();

// The generation of an InstrumentType code; none for the codes without an instrument (0, 2, 4).
const Generation* generationOfCode(int code);
// The generation whose rows a tab (1..6) shows; none for another number.
const Generation* generationOfTab(int tab);
// The generation of a --generation value ("1", "2", "3"); none for another text.
const Generation* generationOfOption(const QString& option);
// "1, 2 или 3": the --generation values for a usage text, joined by `last` before the last one.
QString generationOptions(const QString& separator, const QString& last);

// The generation whose decoder an append runs: a code without an instrument is read as ЗОРБЕЛ.02.
const Generation& appendedGeneration(int code);
// The generation of an open table from its first live row's TYPE (the row type or the code of a
// generation); ЗОРБЕЛ.01 for any other value and for a table without rows.
const Generation& generationOfTable(const platform::dbf::Table& table);

// An image file given without its generation is taken for a ЗОРБЕЛ.03.
constexpr int kImageFileCode = 3;

} // namespace comload
