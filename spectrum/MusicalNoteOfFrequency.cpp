/*
 * Names the note nearest a frequency by counting octaves from A 440 Hz: the octave is the whole
 * part and the remainder, in cents, picks one of twelve semitones and the leftover cents.
 */
#include "spectrum/MusicalNoteOfFrequency.h"

#include <cmath>
#include <cstdio>

char* MusicalNoteOfFrequency(char* noteText, char* centsText, int& octave, double frequency) {
    static constexpr const char* kFormats[12] = {"A %d", "A#%d", "B %d", "C %d", "C#%d", "D %d",
                                                 "D#%d", "E %d", "F %d", "F#%d", "G %d", "G#%d"};
    std::snprintf(noteText, kMusicalNoteTextSize, "---");
    std::snprintf(centsText, kMusicalNoteTextSize, "---");
    octave = 0;
    if (!(frequency >= 10.0 && frequency <= 20000.0)) return noteText;

    // d is the number of octaves above 440 Hz, plus 4. So 440 Hz gives d = 4, o = 4, c = 0, which
    // prints "A 4" and " +0C".
    const double d = (std::log10(frequency) - std::log10(440.0)) / std::log10(2.0) + 4.0;
    double o = std::floor(d);
    double c = (d - o) * 1200.0;
    int n = 0;
    if (c < 50.0) {
        n = 0;
    } else if (c >= 1150.0) {
        n = 0;
        c -= 1200.0;
        o += 1.0;
    } else {
        n = static_cast<int>(std::floor(c / 100.0 + 0.5));
        c -= 100.0 * n;
        // Octave numbers change at C (n = 3). For example, 261.63 Hz gives d = 3.25 and c = 300,
        // so n = 3 and the result is "C 4".
        if (n >= 3) o += 1.0;
    }
    octave = static_cast<int>(o);
    std::snprintf(noteText, kMusicalNoteTextSize, kFormats[n], octave);

    const int r = static_cast<int>(std::floor(c + 0.5));
    const char* format = r <= -10 ? "%dC" : (r < 0 ? " %dC" : (r < 10 ? " +%dC" : "+%dC"));
    std::snprintf(centsText, kMusicalNoteTextSize, format, r);
    return noteText;
}
