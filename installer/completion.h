// The end of an installation: the report to the user, the record in the
// installation log, and the document viewer that shows the log, the licence
// and the read-me text (the console pager).
#pragma once

#include "core32/string.h"

#include <cstdint>

// The head of one log record that precedes its body; every line ends in CR LF
// and the first one is empty.
String log_record_head(const char* product, const char* date_time, bool reinstall,
                       const char* directory, const char* product_version);

// Reports the outcome when report is set (success, or partial success with the
// log's path and, outside automatic mode, the offer to view the log), then
// appends a record to directory\Install.LOG when there were problems or the
// product flags carry FLAG_ALWAYS_LOG. An empty problems text is a complete
// success; the body is then "Success\r\n\r\n" if the report was printed. A log
// that cannot be appended is reported and is not offered for viewing.
// false when the log record could not be written (the message says so).
bool finish_installation(const char* problems, const char* directory, uint32_t product_flags,
                         bool reinstall, bool report, const char* product_version);

// Shows an existing file through the pager. A missing file shows and prints
// nothing; one that exists but cannot be read gets "Unable to view document."
// with its path.
void view_document(const char* path);

// Shows text as a file of the given name in the temporary directory, which is
// deleted again afterwards. A file of that name that is already there is left
// alone: the text then goes to a free name with a number in front ("1-name").
// When no file can be written, "Unable to create file" and the path are printed.
void view_text(const char* name, const String& text);
