// Runs the end of an installation and the document viewer for the scenario
// tests, which drive it through a terminal and read back what it printed. In
// texts given as arguments a '|' stands for a line end (CR LF) and a lone '-'
// for an empty text.
//
//   completion_probe finish DIR FLAGS REINSTALL REPORT AUTOMATIC PROBLEMS VERSION
//        finish_installation for the product "Probe Product", then "[finished]"
//   completion_probe view-text NAME TEXT
//        view_text, then "[left N]": the files in the temporary directory whose
//        name ends in NAME
//   completion_probe view-text-taken NAME TEXT
//        as view-text with a file NAME of the temporary directory already there;
//        also "[kept 1]" when that file is unchanged afterwards (it is removed then)
//   completion_probe view-text-no-temp NAME TEXT
//        view_text with the temporary directory pointing to a missing folder
//   completion_probe view-document PATH
#include "core32/output.h"
#include "core32/string.h"
#include "installer/completion.h"
#include "product/program_state.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char TAKEN_CONTENT[] = "a file that was there before\r\n";

String argument_text(const char* argument)
{
    String text;
    if (!std::strcmp(argument, "-"))
        return text;
    for (const char* c = argument; *c; c++) {
        if (*c == '|')
            text.append("\r\n");
        else
            text.append_char(*c);
    }
    return text;
}

std::string temp_folder()
{
    char buffer[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    return std::string(buffer, length);
}

// Counts the files of the temporary directory whose name ends in name.
int files_ending_in(const char* name)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((temp_folder() + "*" + name).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        size_t length = std::strlen(found.cFileName), name_length = std::strlen(name);
        if (length >= name_length && !_stricmp(found.cFileName + length - name_length, name))
            count++;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

bool write_raw(const std::string& path, const char* content)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, content, std::strlen(content), &written, nullptr) &&
              written == std::strlen(content);
    CloseHandle(file);
    return ok;
}

std::string read_raw(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(missing)";
    char buffer[256];
    DWORD count = 0;
    ReadFile(file, buffer, sizeof buffer, &count, nullptr);
    CloseHandle(file);
    return std::string(buffer, count);
}

void view_text_taken(const char* name, const String& text)
{
    std::string taken = temp_folder() + name;
    if (!write_raw(taken, TAKEN_CONTENT)) {
        print_line("[cannot prepare the taken file]");
        return;
    }
    view_text(name, text);
    print_format("[kept %d]\n", read_raw(taken) == TAKEN_CONTENT ? 1 : 0);
    DeleteFileA(taken.c_str());
    print_format("[left %d]\n", files_ending_in(name));
}

} // namespace

int main(int argc, char** argv)
{
    const char* command = argc > 1 ? argv[1] : "";
    if (!std::strcmp(command, "finish") && argc == 9) {
        product_name = "Probe Product";
        automatic_mode = std::atoi(argv[6]) != 0;
        finish_installation(argument_text(argv[7]).c_str(), argv[2], std::strtoul(argv[3], nullptr, 0),
                            std::atoi(argv[4]) != 0, std::atoi(argv[5]) != 0, argv[8]);
        print_line("[finished]");
    } else if (!std::strcmp(command, "view-text") && argc == 4) {
        view_text(argv[2], argument_text(argv[3]));
        print_format("[left %d]\n", files_ending_in(argv[2]));
    } else if (!std::strcmp(command, "view-text-taken") && argc == 4) {
        view_text_taken(argv[2], argument_text(argv[3]));
    } else if (!std::strcmp(command, "view-text-no-temp") && argc == 4) {
        SetEnvironmentVariableA("TMP", "C:\\qv-no-such-folder\\");
        SetEnvironmentVariableA("TEMP", "C:\\qv-no-such-folder\\");
        view_text(argv[2], argument_text(argv[3]));
        print_line("[done]");
    } else if (!std::strcmp(command, "view-document") && argc == 3) {
        view_document(argv[2]);
        print_line("[done]");
    } else {
        print_line("unknown command");
        return 2;
    }
    return 0;
}
