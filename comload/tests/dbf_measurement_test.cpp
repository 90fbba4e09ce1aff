// The measurement table's schema and how a table is opened.

#include "comload/core/measurementtable.h"
#include "comload/core/tablecommands.h"
#include "platform/testing/readers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace comload;
using platform::dbf::Field;
using platform::dbf::FieldType;
using platform::dbf::Table;

// Bytes 8–9 and 10–11 of the header are little-endian 16-bit lengths, of the header and of a
// record. The header length is 32 bytes of file header, plus 33 field descriptors of 32 bytes
// each, plus one terminator byte: 32 + 1056 + 1 = 1089.
TEST(MeasurementTable, SchemaOf33FieldsAndRecordsOf547Bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.db");
    ASSERT_TRUE(Table::create(path, measurementFields()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(32);
    EXPECT_EQ(static_cast<unsigned char>(header[10]) | static_cast<unsigned char>(header[11]) << 8,
              kMeasurementRecordLength);
    EXPECT_EQ(static_cast<unsigned char>(header[8]) | static_cast<unsigned char>(header[9]) << 8,
              32 + 33 * 32 + 1);
    // dbfRows gives the field names as its first row, so element 0 lists all 33 names in table
    // order.
    const QStringList names = platform::testing::dbfRows(path).at(0);
    EXPECT_EQ(names.join(' '),
              "N DATE TIME R DIR K_C ARTICLE MATERIAL AGE COND M1 M2 M3 M4 M5 M6 "
              "M7 M8 M9 M10 M11 M12 M13 M14 M15 COUNT MODE COMMENT S_T GROUP B_135 "
              "TYPE V_135");
    // Types, widths and decimals of a few fields of each kind.
    const auto& fields = measurementFields();
    // Only name, type, width and decimals are compared, so any other member of Field has no effect
    // on the test.
    const auto same = [](const Field& a, const Field& b) {
        return a.name == b.name && a.type == b.type && a.width == b.width &&
               a.decimals == b.decimals;
    };
    EXPECT_TRUE(same(fields[column::N], {"N", FieldType::Numeric, 18, 9}));
    EXPECT_TRUE(same(fields[column::DIR], {"DIR", FieldType::Character, 25, 0}));
    EXPECT_TRUE(same(fields[column::COUNT], {"COUNT", FieldType::Numeric, 4, 0}));
    EXPECT_TRUE(same(fields[column::COMMENT], {"COMMENT", FieldType::Character, 50, 0}));
    EXPECT_TRUE(same(fields[column::GROUP], {"GROUP", FieldType::Character, 1, 0}));
    EXPECT_TRUE(same(fields[column::B_135], {"B_135", FieldType::Character, 5, 0}));
    EXPECT_TRUE(same(fields[column::V_135], {"V_135", FieldType::Numeric, 18, 9}));
}

TEST(MeasurementTable, OpenRefusesOtherTablesAndGivesTheInstrumentType) {
    QTemporaryDir dir;
    const QString other = dir.filePath("other.db");
    ASSERT_TRUE(Table::create(other, {{"N", FieldType::Numeric, 18, 9}}));
    Table table;
    // A table whose fields differ from the measurement schema is refused as Damaged and left
    // closed.
    EXPECT_EQ(openMeasurementTable(table, other).kind, platform::dbf::Status::Kind::Damaged);
    EXPECT_FALSE(table.isOpen());

    struct Case {
        std::optional<double> firstType;
        int instrumentType;
    };
    // Each case maps the first row's TYPE to the type reported: no rows gives 1, 2 gives 5, 7
    // gives 1, and 1, 3 and 5 give themselves.
    const Case cases[] = {{std::nullopt, 1}, {3, 3}, {2, 5}, {5, 5}, {1, 1}, {7, 1}};
    for (const Case& c : cases) {
        std::vector<platform::dbf::Row> rows;
        if (c.firstType) {
            MeasurementRow row;
            row.TYPE = *c.firstType;
            rows.push_back(toTableRow(row));
            row.TYPE = 3; // only the first row counts
            rows.push_back(toTableRow(row));
        }
        const QString path = dir.filePath("t.db");
        ASSERT_TRUE(Table::create(path, measurementFields(), rows));
        ASSERT_TRUE(openMeasurementTable(table, path));
        // value_or(-1) marks the case with no rows in the failure message.
        EXPECT_EQ(instrumentTypeOfTable(table), c.instrumentType) << c.firstType.value_or(-1);
        table.close();
    }
}
