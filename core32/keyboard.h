// Single key presses from the console, without echo. Implemented per platform in console/.
#pragma once

// true while the console reports a key press that has not been read.
bool key_pending();
// Reads one key press without echo; -1 when there is no console to read from.
int read_key();
