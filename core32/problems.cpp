#include "core32/problems.h"

#include "core32/format.h"

#include <cstdarg>
#include <cstring>

const char MORE_PROBLEMS_NOTICE[] = "More problems followed; they are not listed here.\r\n\r\n";

void add_problem(String& problems, const char* text)
{
    // Once the notice stands, the list has stopped: nothing comes after it.
    int notice = static_cast<int>(sizeof MORE_PROBLEMS_NOTICE - 1);
    // The length test comes first so that the compared address cannot lie before the text.
    if (problems.length() >= notice &&
        std::strcmp(problems.c_str() + problems.length() - notice, MORE_PROBLEMS_NOTICE) == 0)
        return;
    // A message that ends exactly at the limit still fits.
    if (problems.length() + static_cast<int>(std::strlen(text)) <= PROBLEMS_MAX_LENGTH)
        problems.append(text);
    else
        problems.append(MORE_PROBLEMS_NOTICE);
}

void add_problem_about(String& problems, const char* before, const char* what, const char* after)
{
    String text(before);
    text.append(what);
    text.append(after);
    add_problem(problems, text.c_str());
}

void add_problem_format(String& problems, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    format_checked(format, arguments);
    va_end(arguments);
    // Copied out of the formatting area by the append.
    add_problem(problems, format_scratch_text());
}
