// The document viewer: a text shown a screenful at a time. Between screens a
// short prompt waits for a key and is erased again; Escape ends the showing.
#pragma once

// What one screenful holds: rows of text, and the width at which the console
// wraps a long line onto the next row.
struct PageSize {
    int rows;
    int columns;
};

// Used when the console tells neither (standard output is not a console).
constexpr int PAGER_DEFAULT_ROWS = 24;
constexpr int PAGER_DEFAULT_COLUMNS = 80;

// The prompt between two screens.
extern const char PAGER_PROMPT[];

// The visible height of the console less one row (for the prompt) and the
// console's width; the defaults for what the console does not report.
PageSize console_page_size();

// Shows the text (lines ended by "\r\n" or "\n") page by page. A line takes as
// many rows as it wraps onto. Keys typed ahead are discarded before each wait.
// true when the end of the text was reached; false when the reader pressed
// Escape or the console gave no key.
bool page_text(const char* text, PageSize page);

// Reads the file and pages it on the console's size. false, showing nothing,
// when the file cannot be read; the caller tells the user.
bool page_file(const char* path);
