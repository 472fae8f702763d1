/*
 * Defines the preset parameter table. It holds one row for the mode parameter and eleven rows for
 * each of the eight bands, then an end row with index -1. Each row gives the parameter's name as
 * source text, its host index (BandParam for the bands), its kind number and its printf format.
 * The static_assert ties the array to 90 entries so that the 89 in PresetParamRows matches the
 * rows before the end row.
 */
#include "core/PresetParamTable.h"

#include "core/VelqarParams.h"

// #b turns the band number into text, so band 3 gives names such as "kFilter_Q+3*FILTER_PARAM".
// The active flag gets kind 2, type and source get kind 3, and the other eight get kind 4 with
// "%.Nlf" formats.
#define VELQAR_BAND_ROWS(b)                                                                                  \
    {"kFilter_Active+" #b "*FILTER_PARAM", BandParam(b, kFilter_Active), 2, "%d"},                           \
        {"kFilter_Type+" #b "*FILTER_PARAM", BandParam(b, kFilter_Type), 3, "%d"},                           \
        {"kFilter_Source+" #b "*FILTER_PARAM", BandParam(b, kFilter_Source), 3, "%d"},                       \
        {"kFilter_Freq+" #b "*FILTER_PARAM", BandParam(b, kFilter_Freq), 4, "%.3lf"},                        \
        {"kFilter_Q+" #b "*FILTER_PARAM", BandParam(b, kFilter_Q), 4, "%.3lf"},                              \
        {"kFilter_Gain+" #b "*FILTER_PARAM", BandParam(b, kFilter_Gain), 4, "%.2lf"},                        \
        {"kFilter_Threshold+" #b "*FILTER_PARAM", BandParam(b, kFilter_Threshold), 4, "%.1lf"},              \
        {"kFilter_Ratio+" #b "*FILTER_PARAM", BandParam(b, kFilter_Ratio), 4, "%.3lf"},                      \
        {"kFilter_Attack+" #b "*FILTER_PARAM", BandParam(b, kFilter_Attack), 4, "%.1lf"},                    \
        {"kFilter_Release+" #b "*FILTER_PARAM", BandParam(b, kFilter_Release), 4, "%.1lf"}, {                \
        "kFilter_MaxGR+" #b "*FILTER_PARAM", BandParam(b, kFilter_MaxGR), 4, "%.1lf"                         \
    }

const PresetParamRow PresetParamTable[] = {
    {"kos_mode", kos_mode, 3, "%d"},
    VELQAR_BAND_ROWS(0),
    VELQAR_BAND_ROWS(1),
    VELQAR_BAND_ROWS(2),
    VELQAR_BAND_ROWS(3),
    VELQAR_BAND_ROWS(4),
    VELQAR_BAND_ROWS(5),
    VELQAR_BAND_ROWS(6),
    VELQAR_BAND_ROWS(7),
    {nullptr, -1, 0, nullptr},
};

#undef VELQAR_BAND_ROWS

// 1 mode row + 8 × 11 band rows + 1 end row = 90. Changing the rows means changing both this
// number and the span's 89.
static_assert(sizeof(PresetParamTable) / sizeof(PresetParamTable[0]) == 90);

std::span<const PresetParamRow> PresetParamRows() {
    // 89 rows, leaving out the end row.
    return {PresetParamTable, 89};
}

bool PresetTableHasIndex(const PresetParamRow* table, int index) {
    if (!table) return false;
    // The table must end in a row with index -1, where this scan stops.
    for (const PresetParamRow* row = table; row->index != -1; ++row)
        if (row->index == index) return true;
    return false;
}
