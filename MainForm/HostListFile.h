#pragma once

#include "MainForm/Columns.h"

#include <string>
#include <string_view>

namespace vigil {

class MonitorTable;

inline const std::string HostListFileName = "Vigil.lst";

// The host list file: 500 records of 166 bytes, record k holding data row
// k and record 500 empty. Texts longer than their fields travel whole in a
// trailer after record 500, which readers of the records alone never see.
// The trailer also keeps each paused host's pause, as an entry of a column
// past the table's (see PauseEntry), which a reader of the texts alone
// skips; a list without pauses and long texts has no trailer at all.
namespace HostList {

constexpr int PauseCol = 7;
static_assert(PauseCol >= static_cast<int>(Columns.size()), "today's readers skip the columns past the table's");

constexpr std::size_t RecordSize = HostRecordSize;
constexpr std::size_t RecordCount = 500;
constexpr std::size_t RecordsSize = RecordSize * RecordCount;

std::string Encode(const MonitorTable& table);

// Texts are stored as UTF-8, each field cut before a whole character.
// Reads bytes into the table record by record, a field that is not valid
// UTF-8 as Windows-1252; throws IoError
// "Read beyond end of file" at the first record that is not whole, with
// the rows before it already loaded.
void Decode(MonitorTable& table, std::string_view bytes);

}  // namespace HostList

void SaveStringGrid(const MonitorTable& table, const std::string& path = HostListFileName);
// A missing file changes nothing.
void LoadStringGrid(MonitorTable& table, const std::string& path = HostListFileName);

}  // namespace vigil
