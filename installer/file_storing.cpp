#include "installer/file_storing.h"

#include "archive/corrupt_archive.h"
#include "archive/data_area_stream.h"
#include "archive/file_entry.h"
#include "console/console_window.h"
#include "console/prompts.h"
#include "core32/fatal.h"
#include "core32/output.h"
#include "core32/problems.h"
#include "installer/archive_faults.h"
#include "installer/install_state.h"
#include "installer/setup_archive.h"
#include "installer/shortcut_request.h"
#include "product/batch.h"
#include "product/installed_files.h"
#include "product/program_state.h"
#include "product/uninstall_lists.h"
#include "system/directories.h"
#include "system/file.h"
#include "system/fonts.h"
#include "system/path_text.h"
#include "system/process.h"
#include "system/shell_folders.h"
#include "system/whole_files.h"

namespace {

// The date of an entry that has none, or whose end is faulty: all zero, in
// storage that costs nothing in the program file.
FileDate no_date;

// The date of the file at path; the no-date value when there is no such file
// or its date cannot be read.
FileDate date_of_file(const char* path)
{
    File file;
    FileDate date;
    if (file.open_read(path, false /*exclusive*/))
        file.get_date(date);
    return date;
}

// Puts the bare program into the installation directory as the uninstaller,
// unless a copy at least as new as the archive is there already.
void place_uninstaller(InstallState& state)
{
    state.uninstaller_path = join_path(state.install_dir.c_str(), UNINSTALLER_NAME);
    FileDate existing = date_of_file(state.uninstaller_path.c_str());
    if (existing.has_date() && !existing.less_than(state.header.archive_date))
        return;
    store_file(state.uninstaller_path.c_str(), state.stub.data(), state.stub.size(), state.header.archive_date,
               state.problems, Placing::beside_then_replace);
}

// The font is made known to the system; a refusal is a problem of its own.
bool install_font(InstallState& state, const FileEntry& entry)
{
    // Listed whether or not the system took it: the file is stored, and its
    // removal goes with the product's.
    append_font_item(state.font_list, entry.label, entry.name);
    if (add_font(entry.label.c_str(), entry.name.c_str()))
        return true;
    static const char FAILURE[] = "Failed to install font: ";
    if (!automatic_mode) {
        print_text("\n");
        print_text(FAILURE);
        print_text(entry.name.c_str());
    }
    add_problem_about(state.problems, FAILURE, entry.name.c_str(), "\r\n\r\n");
    at_line_start = false;
    return false;
}

// The date that check_archive found for the next font or shared entry, where
// it stands among those read ahead; none past their end.
const FileDate& take_date_ahead(InstallState& state, int32_t& taken)
{
    const int32_t at = taken;
    taken += sizeof(FileDate);
    if (taken > state.dates_ahead.size())
        return no_date;
    return *reinterpret_cast<const FileDate*>(state.dates_ahead.text() + at);
}

// Every entry was checked before anything was stored; a fault now means the
// archive changed meanwhile, and what was written from it goes. A fault of the
// data area itself (a piece, the decoding) is the one reported.
void end_unless_sound(const ReadFault& fault, const DataAreaStream& stream, const char* written)
{
    if (!fault)
        return;
    if (written)
        delete_file(written);
    end_with_archive_fault(stream.fault() ? stream.fault() : fault);
}

// Shown in the list of stored files; the problem itself is kept by whoever met it.
void report_not_stored(const String& what)
{
    print_text("\r\nFailed to store: ");
    print_text(what.c_str());
    at_line_start = false;
}

// Where the entry goes: into the Fonts folder, the shared directory or the
// installation directory, by its kind.
String destination_of(const InstallState& state, const FileEntry& entry)
{
    if (entry.type == ENTRY_FONT)
        return join_path(fonts_folder().c_str(), entry.name.c_str());
    return join_path(entry.type == ENTRY_SHARED ? state.shared_dir.c_str() : state.install_dir.c_str(),
                     entry.name.c_str());
}

// Stores the entry whose head has been read, its content coming from content;
// font_added is set once a font has been registered.
void store_entry(InstallState& state, const DataAreaStream& stream, FileContent& content, FileEntry& entry,
                 int32_t& dates_taken, String& made_directory, bool& font_added)
{
    const uint32_t flags = state.header.flags;
    const bool font = entry.type == ENTRY_FONT;
    // A font or shared file may be another product's too, and it is kept by its
    // date: only a whole, dated copy replaces it.
    const bool kept_by_date = font || entry.type == ENTRY_SHARED;
    String destination = destination_of(state, entry);
    // Every font and shared entry has its date among those read ahead, stored
    // or not: taken in turn, each later one stays its own.
    const FileDate& date = kept_by_date ? take_date_ahead(state, dates_taken) : no_date;
    // An existing file kept as it is says nothing; a file not stored is reported.
    enum { not_stored, kept, stored } outcome = not_stored;
    if (font && destination.length() == entry.name.length()) {
        // Without the Fonts folder the font would land in the current directory:
        // it is refused, by its name (the destination then, joined to the empty folder).
        add_problem_format(state.problems, "Unable to create file: %s\r\n\r\n", entry.name.c_str());
    } else {
        if (entry.type == ENTRY_SHARED)
            state.shared_file_names.append(entry.name);
        if (kept_by_date && !ask_overwrite_newer(destination.c_str(), date, font ? "font" : "shared")) {
            outcome = kept;
        } else {
            // A bare name (a shared file of a product without a shared directory) lands
            // in the current directory, which stands already.
            // Entries of one folder follow each other: the folder made for the one
            // before is not asked for again.
            String directory = parent_directory(destination.c_str());
            if (!directory.is_empty() && directory != made_directory && !create_directory_tree(directory.c_str()))
                fatal_error("Unable to create directory:\r\n%s\r\n\r\nThe installation program must abort.",
                            directory.c_str());
            made_directory = static_cast<String&&>(directory);
            if (store_file(destination.c_str(), content, state.problems,
                           kept_by_date ? Placing::beside_then_replace : Placing::in_place))
                outcome = stored;
        }
    }
    end_unless_sound(content.finish(), stream, outcome == stored ? destination.c_str() : nullptr);
    // The shortcuts are asked for whether or not the file could be written.
    if ((entry.type == ENTRY_NORMAL || entry.type == ENTRY_STARTUP) &&
        (entry.attributes & (ATTR_DESKTOP_SHORTCUT | ATTR_START_MENU_SHORTCUT))) {
        ShortcutRequest& request = *shortcut_list.append(static_cast<const ShortcutRequest*>(nullptr));
        request.desktop = entry.attributes & ATTR_DESKTOP_SHORTCUT;
        request.start_menu = entry.attributes & ATTR_START_MENU_SHORTCUT;
        request.startup = entry.type == ENTRY_STARTUP;
        request.target = destination;
        request.label = entry.label;
    }
    if (outcome != stored) {
        if (outcome == not_stored)
            report_not_stored(destination);
        return;
    }
    if (font) {
        if (!install_font(state, entry))
            return;
        font_added = true;
    } else if (!kept_by_date && !(flags & FLAG_REMOVE_DIRECTORY)) {
        record_installed_path(destination.c_str());
    }
    if (!(flags & FLAG_NO_FILE_LIST)) {
        // The destination, no longer needed, becomes the line: joined, not
        // formatted, since the name and the destination together may be longer
        // than a formatted text; one print is one write.
        destination.insert(" -> ", 0);
        destination.insert(entry.name.c_str(), 0);
        destination.insert("\r\n", 0);
        print_text(destination.c_str());
        at_line_start = false;
    }
}

} // namespace

void extract_and_store_files(InstallState& state)
{
    const uint32_t flags = state.header.flags;
    if (!run_batch(state.install_dir.c_str(), state.shared_dir.c_str(), state.header.pre_install_batch))
        add_problem(state.problems, "Failed to run the pre-installation batch.\r\n\r\n");
    if (flags & FLAG_UNINSTALLABLE)
        place_uninstaller(state);

    // The data area is read and decoded as the files are stored; the phase
    // titles stay as they were when it was read and decoded first.
    print_text("Extracting files...");
    repaint_console_window(console_window);
    sleep_milliseconds(1);
    at_line_start = true;
    DataAreaStream stream(state.files, state.archive, &state.stream_buffers);
    print_line(at_line_start ? "OK" : "\r\n");
    if (flags & FLAG_COMPRESSED) {
        print_text("Decompressing...");
        print_line("OK");
    }

    print_text("Storing files...");
    at_line_start = true;
    EntryReader reader(stream, flags);
    bool font_added = false;
    int32_t dates_taken = 0;
    String made_directory;
    for (int32_t i = 0; i < state.header.file_count; ++i) {
        FileEntry entry;
        end_unless_sound(reader.read_head(entry), stream, nullptr);
        FileContent content(reader, entry);
        store_entry(state, stream, content, entry, dates_taken, made_directory, font_added);
    }
    state.files.close();
    if (font_added)
        broadcast_font_change();
    print_line(at_line_start ? "OK" : "\r\n");
}

int32_t FileContent::next(const uint8_t** bytes)
{
    if (reader_)
        return reader_->read_content(bytes, INT32_MAX);
    *bytes = bytes_;
    int32_t n = size_;
    size_ = 0;
    return n;
}

const FileDate& FileContent::date()
{
    finish();
    return *date_;
}

ReadFault FileContent::no_fault_;

const ReadFault& FileContent::finish()
{
    if (!fault_) {
        fault_ = &reader_->finish(*entry_);
        date_ = *fault_ ? &no_date : &entry_->date;
    }
    return *fault_;
}

bool ask_overwrite_newer(const char* path, const FileDate& date, const char* kind)
{
    if (!date.has_date())
        return true;
    FileDate existing = date_of_file(path);
    if (!existing.has_date() || existing.less_or_equal(date))
        return true;
    if (automatic_mode)
        return false;
    at_line_start = false;
    print_format("\r\n\r\nA newer copy of the following %s file (dated %s) is on\r\nyour computer:\r\n%s\r\n"
                 "Do you wish to overwrite this file with the version dated %s\r\n(not recommended)? (Y/N)  ",
                 kind, existing.to_text().c_str(), path, date.to_text().c_str());
    return ask_yes_no();
}

bool store_file(const char* path, FileContent& content, String& problems, Placing placing)
{
    // Written beside, the file at path stays as it was until the whole, dated
    // copy takes its place.
    const bool beside = placing == Placing::beside_then_replace;
    String written(path);
    if (beside)
        written.append(WRITING_SUFFIX);
    File file;
    if (!file.create(written.c_str(), true /*exclusive*/)) {
        add_problem_format(problems, "Unable to create file: %s\r\n\r\n", path);
        return false;
    }
    const uint8_t* bytes = nullptr;
    for (int32_t n; (n = content.next(&bytes)) > 0;) {
        if (!file.write_block(bytes, n)) {
            // A half-written file (a full disk) is nobody's: it is not left behind
            // as if it had been stored.
            file.close();
            delete_file(written.c_str());
            add_problem_format(problems, "Unable to write file: %s\r\n\r\n", path);
            return false;
        }
    }
    const FileDate& date = content.date();
    if (date.has_date()) {
        if (!file.open(written.c_str(), false /*read*/, true /*write*/, false /*exclusive*/)) {
            // Undated, it would pass for a newer copy and block the next installation.
            delete_file(written.c_str());
            add_problem_format(problems, "Unable to reopen file: %s\r\n\r\n", path);
            return false;
        }
        if (!file.set_date(date)) {
            add_problem_format(problems, "Failed to set file date:\r\n%s\r\n%s\r\n\r\n", path,
                               date.to_text().c_str());
            // A copy kept by its date would pass for a newer one with today's date.
            if (beside) {
                file.close();
                delete_file(written.c_str());
                return false;
            }
        }
    }
    file.close();
    if (beside && !replace_file(written.c_str(), path)) {
        delete_file(written.c_str());
        add_problem_format(problems, "Unable to create file: %s\r\n\r\n", path);
        return false;
    }
    return true;
}

bool store_file(const char* path, const uint8_t* content, int32_t size, const FileDate& date, String& problems,
                Placing placing)
{
    if (size < 0)
        report_corrupt_archive(CORRUPT_NEGATIVE_CONTENT);
    FileContent in_memory(content, size, date);
    return store_file(path, in_memory, problems, placing);
}
