#pragma once
// The in-memory archive of usbload: up to 999 records exactly as the instrument sent them.
// A download or an opened file fills a separate Archive and replaces the program's one whole.
// Each record keeps the number of the instrument's cell it came from, so that a download that
// left out a damaged cell, and a table with rows deleted, show the instrument's numbers with
// their gaps. Archive files store no cell numbers: an opened file numbers its records 1, 2, ...

#include "usbload/core/measurementrecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace usbload {

inline constexpr std::size_t kArchiveSlots = 999;

struct Archive {
    // One slot holds a record of either size; a major-1 record uses its first 42 bytes.
    using Slot = std::array<std::uint8_t, kRecordSizeV2>;

    std::uint8_t ProtocolMajor = 0; // 1: records of 42 bytes, 2: of 54; others: none kept
    std::uint8_t ProtocolMinor = 0; // kept and written to files
    std::uint16_t RecordCount = 0;  // valid records, 0 .. 999
    std::array<Slot, kArchiveSlots> Records{};
    bool ArchiveDownloaded = false; // a download completed in this run; never cleared
    // The instrument's cell number (from 1) of each record; empty when record i is cell i + 1.
    std::vector<std::uint16_t> CellNumbers;

    // The record size of ProtocolMajor; none for majors whose records are not kept.
    std::optional<std::size_t> recordSize() const { return RecordSize(ProtocolMajor); }

    // The bytes of record `index` at the record size of ProtocolMajor; empty when the index is
    // not below RecordCount (or 999) or the major keeps no records.
    std::span<const std::uint8_t> recordBytes(std::size_t index) const;

    // Record `index` decoded; none in the cases where recordBytes is empty.
    std::optional<MeasurementRecord> record(std::size_t index) const {
        return MeasurementRecord::FromBytes(recordBytes(index));
    }

    // The number of the instrument's cell that record `index` came from (from 1).
    int cellNumber(std::size_t index) const;

    // Removes record `index`: the records after it move down one slot and keep their cell
    // numbers; the slot they leave is emptied. Nothing for an index not below RecordCount, nor
    // for a major whose records are not kept.
    void removeRecord(std::size_t index);

    bool operator==(const Archive&) const = default;
};

} // namespace usbload
