/*
 * Converts the monitor table to the host list's fixed records and back. Encode writes each cell
 * into its column's field of the row's record, and gathers texts too long for their field, and
 * each pause, into trailer entries appended after the records. Decode first reads each record into
 * its row, then applies the trailer. A pause goes only to a row that has a host. A long text
 * replaces the cell only when it extends that field's stored bytes.
 */
#include "MainForm/HostListFile.h"

#include "Common/Errors.h"
#include "Common/SafeSave.h"
#include "Common/ShortText.h"
#include "Common/Utf8Text.h"
#include "MainForm/HostPause.h"
#include "MainForm/LongTextTrailer.h"
#include "MainForm/MonitorTable.h"

#include <span>

namespace vigil::HostList {
namespace {

std::span<char> FieldOf(std::string& bytes, std::size_t record, int col)
{
    // Record r holds row r + 1 and starts at r * RecordSize; the span covers the field's capacity
    // plus one byte, the same width StoredBytes reads.
    return {bytes.data() + record * RecordSize + Columns[col].fieldOffset, Columns[col].fieldCapacity + 1};
}

// The field's bytes as stored, before they are read as text.
std::string StoredBytes(std::string_view record, int col)
{
    return ShortText::Get(record.substr(Columns[col].fieldOffset, Columns[col].fieldCapacity + 1));
}

std::string_view RecordOf(std::string_view bytes, int row)
{
    // Row k's record starts at offset (k - 1) * RecordSize, so row 3 starts at 2 * RecordSize.
    return bytes.substr(static_cast<std::size_t>(row - 1) * RecordSize, RecordSize);
}

void ReadRecord(MonitorTable& table, int row, std::string_view record)
{
    table.NewHost(row);
    for (int col = 0; col < MonitorTable::ColCount; ++col)
        table.SetText(col, row, Utf8::FromFile(StoredBytes(record, col)));
    if (table.Text(MonitorTable::TimeCol, row).find('>') != std::string::npos)
        table.SetTag(MonitorTable::AddressCol, row, MonitorTable::Red);
}

// A pause of a row without a host, or one not understood, is dropped.
void ReadPause(MonitorTable& table, const LongText& entry)
{
    if (!table.HasAddress(entry.row)) return;
    if (auto pause = PauseFromEntry(entry.text)) table.SetPause(entry.row, *pause);
}

}  // namespace

std::string Encode(const MonitorTable& table)
{
    std::string bytes(RecordsSize, '\0');
    std::vector<LongText> longTexts;
    for (int row = MonitorTable::FirstDataRow; row <= MonitorTable::LastDataRow; ++row) {
        for (int col = 0; col < MonitorTable::ColCount; ++col) {
            const std::string& text = table.Text(col, row);
            ShortText::Put(FieldOf(bytes, static_cast<std::size_t>(row - 1), col), text);
            // A text longer than its field is cut to fit the record and is also kept whole for the
            // trailer.
            if (text.size() > Columns[col].fieldCapacity)
                longTexts.push_back({row, col, text});
        }
        if (const auto& pause = table.Pause(row)) longTexts.push_back({row, PauseCol, PauseEntry(*pause)});
    }
    if (!longTexts.empty())
        bytes += EncodeTrailer(longTexts);
    return bytes;
}

void Decode(MonitorTable& table, std::string_view bytes)
{
    MonitorTable::Batch batch(table);
    for (std::size_t record = 0; record < RecordCount; ++record) {
        // Each record is checked before it is read, so a short file throws with the earlier rows
        // already loaded. Record 500 must be present but is not read into the table.
        if (bytes.size() < (record + 1) * RecordSize)
            throw IoError(IoError::ReadBeyondEnd);
        if (record < RecordCount - 1)
            ReadRecord(table, static_cast<int>(record + 1), RecordOf(bytes, static_cast<int>(record + 1)));
    }
    // The trailer starts right after record 500. Entries whose row is outside the data rows are
    // skipped.
    for (const LongText& longText : DecodeTrailer(bytes.substr(RecordsSize))) {
        if (longText.row < MonitorTable::FirstDataRow || longText.row > MonitorTable::LastDataRow) continue;
        if (longText.col == PauseCol) {
            ReadPause(table, longText);
            continue;
        }
        if (longText.col < 0 || longText.col >= MonitorTable::ColCount) continue;
        const std::string stored = StoredBytes(RecordOf(bytes, longText.row), longText.col);
        // A trailer text is used only if it is longer than the stored field and begins with the
        // field's bytes, so an entry that no longer matches its record is ignored.
        if (longText.text.size() > stored.size() && longText.text.starts_with(stored))
            table.SetText(longText.col, longText.row, Utf8::FromFile(longText.text));
    }
}

}  // namespace vigil::HostList

namespace vigil {

void SaveStringGrid(const MonitorTable& table, const std::string& path)
{
    SaveFileSafely(path, HostList::Encode(table));
}

void LoadStringGrid(MonitorTable& table, const std::string& path)
{
    if (auto bytes = ReadFileIfExists(path))
        HostList::Decode(table, *bytes);
}

}  // namespace vigil
