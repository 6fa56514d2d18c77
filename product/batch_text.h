// The texts of a product batch run (the batch file's bytes and the command
// line that starts it) and of the self-removal batch. Pure string work,
// nothing here touches the system.
#pragma once

#include "core32/string.h"

// The name of the temporary batch file, written into the batch's directory.
inline constexpr char BATCH_FILE_NAME[] = "ZMITBF.BAT";

// The whole batch file: an echo-off line, then the script with every CR
// removed and every LF made CR LF (a lone CR therefore ends no line, and a
// last line without a line end keeps none). With drop_pause_lines the script
// is first rebuilt line by line (CR LF, LF CR, CR and LF each end a line):
// a line that reads PAUSE in any letter case, once blanks, tabs and line ends
// around it and one leading @ with the blanks after it are set aside, is left
// out; every other line, empty ones included, is kept as it is and ends in LF.
String batch_file_text(String script, bool drop_pause_lines);

// true for a line that only pauses: PAUSE in any case, surrounded by blanks,
// tabs or line ends, with at most one @ in front.
bool is_pause_line(const char* line);

// "batch" "directory" "argument" X: with X the directory's drive letter in
// upper case; without a drive letter the line ends after the third quoted
// argument and its blank.
String batch_command_line(const char* batch_path, const char* directory, const char* argument);

// Where the self-removal batch is written: a fixed path on drive C.
inline constexpr char SELF_REMOVAL_BATCH[] = "c:\\delunins.bat";

// The self-removal batch for the program file: a loop that deletes the
// program until it is gone, the removal of its folder (parent_directory: a
// folder at a drive root keeps its backslash), then of as many folders above
// it as folders_above says (the ones the installation made; rd leaves a folder
// that is not empty, and a drive root is never named), and the deletion of the
// batch itself, whose line has no line end.
String self_removal_batch_text(const char* program, int folders_above = 0);
