#include "product/batch_text.h"

#include "system/path_text.h"

namespace {

const char* skip_blanks(const char* text)
{
    while (is_space(*text))
        ++text;
    return text;
}

} // namespace

bool is_pause_line(const char* line)
{
    const char* word = skip_blanks(line);
    if (*word == '@')
        word = skip_blanks(word + 1);
    return equal_no_case(word, "PAUSE", 5) && *skip_blanks(word + 5) == 0;
}

// Without its PAUSE lines the script is rebuilt line by line, each kept line
// followed by LF.
String batch_file_text(String script, bool drop_pause_lines)
{
    String text("@echo off\n");
    if (!drop_pause_lines) {
        text.append(script);
    } else {
        while (!script.is_empty()) {
            String line = script.take_line();
            if (is_pause_line(line.c_str()))
                continue;
            text.append(line);
            text.append_char('\n');
        }
    }
    text.remove_char('\r');
    text.replace_all("\n", "\r\n");
    return text;
}

namespace {

void append_quoted(String& line, const char* text)
{
    line.append_char('"');
    line.append(text ? text : empty_text);
    line.append("\" ");
}

} // namespace

// Built piece by piece rather than formatted: a directory or argument may be
// longer than a formatted text is allowed to be.
String batch_command_line(const char* batch_path, const char* directory, const char* argument)
{
    String line;
    append_quoted(line, batch_path);
    append_quoted(line, directory);
    append_quoted(line, argument);
    char letter = drive_letter(directory);
    if (letter != 0) {
        line.append_char(letter);
        line.append_char(':');
    }
    return line;
}

String self_removal_batch_text(const char* program, int folders_above)
{
    String text = format_string(":Repeat\r\ndel \"%s\"\r\nif exist \"%s\" goto Repeat\r\n", program, program);
    // The program's folder, then each one above it that the installation made.
    String folder = parent_directory(program);
    int above = 0;
    do
        text.append_format("rd \"%s\"\r\n", folder.c_str());
    while (above++ < folders_above && remove_last_component(folder) && !folder.ends_with_char('\\') &&
           !folder.ends_with_char(':'));
    text.append_format("del \"%s\"", SELF_REMOVAL_BATCH);
    return text;
}
