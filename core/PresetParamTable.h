#pragma once

#include <span>

/// One row of the preset parameter table: source name, parameter index, the parameter's type
/// number (2 integer, 3 enumerated, 4 double) and the printf format of its value.
struct PresetParamRow {
    const char* name;
    int index;
    int kind;
    const char* format;
};

/// The 89 preset parameters ("OS Mode" and offsets 0..10 of the eight bands), followed by an
/// end row with a null name and the index -1.
extern const PresetParamRow PresetParamTable[];
/// The 89 rows without the end row.
std::span<const PresetParamRow> PresetParamRows();
/// True when the table (up to its end row) lists the index.
bool PresetTableHasIndex(const PresetParamRow* table, int index);
