#pragma once

// Room for a note or cents text: four characters and the terminating zero.
constexpr int kMusicalNoteTextSize = 5;

// Names the musical note nearest to frequency (Hz) and its deviation in cents, for the read-out under
// the pointer. noteText and centsText must each hold kMusicalNoteTextSize characters; both receive "---"
// and octave 0 outside 10 ... 20000 Hz. Note texts are "A 4", "A#4", ... (natural notes with a blank
// before the octave, octave numbers changing at C); cents texts are four characters wide, e.g. " +0C",
// "-40C", "+49C". Returns noteText.
char* MusicalNoteOfFrequency(char* noteText, char* centsText, int& octave, double frequency);
