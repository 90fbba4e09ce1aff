/*
 * Generates the simulated instruments' flash images and the character texts they send.
 * DescribeImage fills a flashimage description with synthetic records computed only from each
 * record's index. GenerateImage has flashimage::Build lay that description out and then appends
 * the deviations section. EncodeBytes turns bytes into the wire's character pairs, and
 * IdentificationAnswer uses it for the answer to "V". The same code, counts and version give the
 * same records.
 */
#include "tools/comsim/image.h"

namespace comsim {

namespace {

// Bytes per deviation record; GenerateImage writes each record as 15 little-endian words.
constexpr int kDeviationRecordSize = 30;

// Compares the bytes A, B, C in std::array's lexicographic order; only a generation-code-3 image
// consults it, to choose the earlier basic layout.
bool EarlierLayout(const Version& version) {
    return version < kCurrentSoftware;
}

// Cycles through 150 to 549 tenths of MPa: i = 1 gives 150 + 37 = 187, and i = 11 gives 150 + 407
// % 400 = 157.
int Strength(int i) {
    return 150 + (i * 37) % 400; // tenths of MPa
}

// Second, minute, hour and day, month, year since 2000 of the i-th measurement: a minute apart.
std::vector<int> TimeOf(int i) {
    // Second, minute, hour: the minute steps by one per record, and the hour moves on every 60
    // records, from 8 through 19.
    return {(i * 7) % 60, i % 60, 8 + (i / 60) % 12};
}
std::vector<int> DateOf(int i) {
    // Day, month, year: the day moves on every 720 records (60 minutes times 12 hours) and the
    // month every 20160 (720 times 28 days); the year stays 24.
    return {1 + (i / 720) % 28, 1 + (i / 20160) % 12, 24};
}

// A ЗОРБЕЛ.03 record; impact 8 of every fourth measurement is 0 (not stored).
flashimage::Record Record03(int i, bool individual, bool earlier) {
    const int r = Strength(i);
    std::vector<int> impacts;
    // Impacts lie from 20 below r to 19 above it; for i = 4, the impact at k = 7 is 0.
    for (int k = 0; k < 15; ++k)
        impacts.push_back(k == 7 && i % 4 == 0 ? 0 : r - 20 + (i + k * 13) % 40);
    flashimage::Record record;
    record.values = {{"r", {r}},
                     {"dir", {i % 5}},
                     {"kc", {95 + i % 10}},
                     {"v", {30 + (i * 11) % 120}},
                     {"time", TimeOf(i)},
                     {"date", DateOf(i)},
                     {"impacts", impacts}};
    // An individual record carries dependency, name, st and class; a basic one carries product,
    // material and hardening, and class only outside the earlier layout.
    if (individual) {
        record.values["dependency"] = {1 + i % 9};
        record.values["name"] = {i % 21};
        record.values["st"] = {120 + i % 50};
        record.values["class"] = {i % 24};
    } else {
        record.values["product"] = {i % 12};
        record.values["material"] = {i % 10};
        // Packs i % 2 into bit 7 and i % 3 into the low bits: i = 5 gives 128 | 2 = 130.
        record.values["hardening"] = {((i % 2) << 7) | (i % 3)};
        if (!earlier)
            record.values["class"] = {i % 24};
    }
    return record;
}

// The generation-code-1 record has no impacts, time or date; article, material and st take
// different ranges per section, and st is 0 in the basic one.
flashimage::Record Record01(int i, bool individual) {
    flashimage::Record record;
    record.values = {{"r", {Strength(i)}},
                     {"dir", {i % 5}},
                     {"kc", {95 + i % 10}},
                     {"article", {individual ? 1 + i % 9 : i % 12}},
                     {"material", {individual ? i % 21 : i % 10}},
                     {"v", {30 + (i * 11) % 120}},
                     {"st", {individual ? 50 + i % 100 : 0}}};
    return record;
}

// A ЗОРБЕЛ.02 record: dependency codes 9 (basic) down to 0 (individual 9) in turn; impact 6 of
// every third measurement is 0.
flashimage::Record Record02(int i) {
    // Ten times Strength, and the impacts lie from 200 below it to 199 above it.
    const int r = 10 * Strength(i); // hundredths of MPa
    std::vector<int> impacts;
    for (int k = 0; k < 10; ++k)
        impacts.push_back(k == 5 && i % 3 == 0 ? 0 : r - 200 + (i + k * 17) % 400);
    const std::vector<int> time = TimeOf(i);
    flashimage::Record record;
    // flags holds i % 5 in the low nibble and 9 - i % 10 in the high one, so i = 3 gives 3 | 6 <<
    // 4 = 99; time keeps only hour and minute.
    record.values = {{"impacts", impacts},  {"flags", {(i % 5) | ((9 - i % 10) << 4)}},
                     {"kc", {95 + i % 10}}, {"r", {r}},
                     {"date", DateOf(i)},   {"time", {time[2], time[1]}}};
    return record;
}

// Appends value as a 16-bit little-endian word; any bits above 15 are dropped.
void PutWord(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

} // namespace

flashimage::Description DescribeImage(std::uint8_t code, const SectionCounts& counts,
                                      const Version& version) {
    flashimage::Description description;
    // Code 5 gets one section, "records", of counts[0] measurements, and GenerateImage adds no
    // deviations.
    if (code == 5) {
        description.generation = 2;
        flashimage::Section section{QStringLiteral("records"), {}, std::nullopt};
        for (int i = 0; i < counts[0]; ++i)
            section.records.push_back(Record02(i));
        description.sections.push_back(section);
        return description;
    }
    // Codes 0, 2, 3 and 4 all get generation 3; the earlier layout applies to code 3 alone.
    description.generation = code == 1 ? 1 : 3;
    description.earlierLayout = code == 3 && EarlierLayout(version);
    for (const bool individual : {false, true}) {
        flashimage::Section section{
            individual ? QStringLiteral("individual") : QStringLiteral("basic"), {}, std::nullopt};
        // The basic section takes counts[0] and the individual section counts[1]; counts[2] is
        // read only by GenerateImage.
        for (int i = 0; i < counts[individual ? 1 : 0]; ++i)
            section.records.push_back(code == 1
                                          ? Record01(i, individual)
                                          : Record03(i, individual, description.earlierLayout));
        description.sections.push_back(section);
    }
    return description;
}

QByteArray GenerateImage(std::uint8_t code, const SectionCounts& counts, const Version& version) {
    QByteArray image = flashimage::Build(DescribeImage(code, counts, version));
    if (code == 5)
        return image;
    // Deviations section: a 16-bit count, then counts[2] records of 15 words, each with a value
    // from 100 to 349.
    PutWord(image, counts[2]);
    for (int i = 0; i < counts[2]; ++i)
        for (int k = 0; k < kDeviationRecordSize / 2; ++k)
            PutWord(image, 100 + (i * 3 + k * 7) % 250); // hundredths of MPa
    return image;
}

QByteArray EncodeBytes(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        // Low nibble first, each as '0' plus the nibble, so the characters run from '0' to '?':
        // 0x3A becomes ":3".
        out.append(static_cast<char>('0' + (value & 0x0F)));
        out.append(static_cast<char>('0' + (value >> 4)));
    }
    return out;
}

QByteArray IdentificationAnswer(std::uint8_t checkByte, char generationDigit,
                                const Version& version) {
    QByteArray bytes;
    // Nine characters: two for the check byte, the digit, then six for the version; 0x10, '3', {7,
    // 2, 19} give "01", "3", "70", "20", "31".
    bytes.append(static_cast<char>(checkByte));
    QByteArray answer = EncodeBytes(bytes);
    answer.append(generationDigit);
    QByteArray versionBytes;
    for (const std::uint8_t v : version)
        versionBytes.append(static_cast<char>(v));
    return answer + EncodeBytes(versionBytes);
}

} // namespace comsim
