#pragma once
// Builds the flash image of a ЗОРБЕЛ.01, .02 or .03 from records described field by field, with
// the raw values the instrument stores (strengths in tenths or hundredths of MPa, codes as bytes).
//
// Description (one item per line, "#" starts a comment, values decimal or 0x hex, lists with ","):
//   generation 3                   1, 2 or 3 (default 3)
//   layout current                 ЗОРБЕЛ.03 basic records: current (47 bytes) or earlier (46)
//   section basic [count=N]        a section; count overrides the record count written
//   section individual [count=N]   (ЗОРБЕЛ.02 has one section: "section records")
//   record key=value ...           a record of the last section; fields not named are 0
//   repeat N                       N more copies of the last record
//   pad N                          N bytes of 0xFF after the sections
//
// Record keys (byte offsets in brackets):
//   ЗОРБЕЛ.03 basic: r[0,word] dir[2] kc[3] product[4] material[5] v[6] spare[7,word] class[9]
//     hardening[10] time[11: second,minute,hour] date[14: day,month,year] impacts[17: 15 words];
//     earlier layout: hardening[9] time[10] date[13] impacts[16], no class.
//   ЗОРБЕЛ.03 individual: r dir kc dependency[4] name[5] v st[7,word] class[9] spare[10] time date
//     impacts as the current basic layout.
//   ЗОРБЕЛ.01: r[0,word] dir[2] kc[3] article[4] material[5] v[6] st[7] spare[8].
//   ЗОРБЕЛ.02: impacts[0: 10 words] flags[20] kc[21,word] r[23,word] date[25: day,month,year]
//     time[28: hour,minute]; "reserved a,b" sets the two bytes after the count.

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace flashimage {

struct Record {
    std::map<QString, std::vector<int>> values;
};

struct Section {
    QString name;
    std::vector<Record> records;
    std::optional<int> count;
};

struct Description {
    int generation = 3;
    bool earlierLayout = false;
    std::vector<Section> sections;
    std::vector<int> reserved = {0, 0};
    int pad = 0;
};

// Size of one record of a section ("basic", "individual", "records").
int recordSize(const Description& description, const QString& section);

// Parses a description; on a fault returns nothing and sets `error` to "line N: what".
std::optional<Description> Parse(const QString& text, QString* error);

// The image bytes; fields a record names that its layout lacks were refused by Parse.
QByteArray Build(const Description& description);

} // namespace flashimage
