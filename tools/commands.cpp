/*
 * Runs the four subcommands and turns their outcomes into messages and an exit status. Build makes
 * the whole archive image in memory before it writes any of it, and its problems arrive as
 * exceptions that are caught there. List, verify and extract each begin with inspect_archive,
 * whose Inspection carries both the facts to print and the failures that make the status 1. List
 * and extract then go over the entries a second time with for_each_entry, which returns an empty
 * string, or the reason it stopped.
 */
#include "tools/commands.h"

#include "archive/file_entry.h"
#include "archive/name_rules.h"
#include "tools/archive_inspect.h"
#include "tools/build_error.h"
#include "tools/build_installer.h"
#include "tools/depfile.h"
#include "tools/host.h"
#include "tools/local_time.h"
#include "tools/progress_display.h"
#include "tools/safe_write.h"

#include <iomanip>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace {

// Extract writes a file's content in pieces of at most this many bytes.
constexpr int32_t EXTRACT_PIECE = 1 << 20;

const char* type_name(uint32_t type)
{
    switch (type) {
    case ENTRY_NORMAL: return "normal";
    case ENTRY_SHARED: return "shared";
    case ENTRY_FONT: return "font";
    case ENTRY_STARTUP: return "startup";
    // A type without a name still gets its row in the listing.
    default: return "?";
    }
}

std::string flag_names(uint32_t flags)
{
    static const struct {
        uint32_t bit;
        const char* name;
    } names[] = {
        {FLAG_UNINSTALL_FIRST, "uninstall_first"}, {FLAG_NO_FILE_LIST, "no_file_list"},
        {FLAG_UNINSTALLABLE, "uninstallable"},     {FLAG_ASK_PER_FONT, "ask_per_font"},
        {FLAG_COMPRESSED, "compressed"},           {FLAG_ALWAYS_LOG, "always_log"},
        {FLAG_ASK_DIRECTORY, "ask_directory"},     {FLAG_AUTOMATIC, "automatic"},
        {FLAG_AUTOMATIC_UNINSTALL, "automatic_uninstall"}, {FLAG_REMOVE_DIRECTORY, "remove_directory"},
        {FLAG_CHECKSUMS, "checksums"},
    };
    std::ostringstream text;
    // The number comes before the names so that a bit missing from the table still shows. The
    // width is a minimum: flags of 5 print as 0x005, and a value of more than three digits is
    // printed in full.
    text << "0x" << std::hex << std::setw(3) << std::setfill('0') << flags;
    for (const auto& name : names) {
        if (flags & name.bit)
            text << " " << name.name;
    }
    return text.str();
}

// A text field in one line: its length and the start of its first line.
std::string text_summary(const String& text)
{
    // Taken by the stored length and not up to a zero byte, so the byte count shown for a
    // shortened text is that of the whole field.
    std::string value(text.c_str(), static_cast<size_t>(text.length()));
    if (value.empty())
        return "-";
    // Without a line break find_first_of gives npos and the whole value is kept. A text that
    // begins with a line break leaves an empty first line: four bytes of CR, LF, "Hi" come out as
    // "..." (4 bytes).
    std::string first = value.substr(0, value.find_first_of("\r\n"));
    bool cut = first.size() < value.size();
    // A first line of 51 bytes keeps 47 and gains three dots, 50 in all, while one of exactly 50
    // bytes stays whole.
    if (first.size() > 50) {
        first = first.substr(0, 47);
        cut = true;
    }
    std::string summary = "\"" + first + (cut ? "...\"" : "\"");
    if (cut)
        summary += " (" + std::to_string(value.size()) + " bytes)";
    return summary;
}

std::string shortcut_text(const FileEntry& entry)
{
    // The shortcut attributes are looked at for normal and startup files only; a shared file or a
    // font shows "-" whatever its bits say.
    if (entry.type != ENTRY_NORMAL && entry.type != ENTRY_STARTUP)
        return "-";
    std::string text;
    if (entry.attributes & ATTR_DESKTOP_SHORTCUT)
        text += "desktop";
    // The comma is added only after "desktop", giving "desktop,start_menu" for both bits and
    // "start_menu" for the second alone.
    if (entry.attributes & ATTR_START_MENU_SHORTCUT)
        text += text.empty() ? "start_menu" : ",start_menu";
    return text.empty() ? "-" : text;
}

void print_failures(const Inspection& inspection, const std::string& file, std::ostream& err)
{
    for (const std::string& failure : inspection.failures)
        err << file << ": " << failure << "\n";
}

void print_header(const Inspection& inspection, std::ostream& out)
{
    const ArchiveHeader& header = inspection.header;
    // setw holds for the next item only, so it pads the name to 18 columns and leaves the value at
    // its own length.
    auto row = [&out](const char* name, const std::string& value) {
        out << "  " << std::left << std::setw(18) << name << value << "\n";
    };
    row("stub", std::to_string(inspection.archive_offset) + " bytes");
    row("signature", inspection.is_signed ? signature_description(inspection) : "none");
    // The key is formatted in a stream of its own because hex and the zero fill stay in force once
    // set; on out they would change the numbers and padding printed later.
    std::ostringstream key;
    key << "0x" << std::hex << std::setw(8) << std::setfill('0') << inspection.key;
    row("header block", std::to_string(inspection.header_block_size) + " bytes, " +
                            (inspection.header_compressed ? "compressed" : "not compressed") + ", key " + key.str());
    row("flags", flag_names(header.flags));
    row("date", date_text(header.archive_date));
    row("files", std::to_string(header.file_count));
    row("data size", std::to_string(header.data_size) + " bytes in " + std::to_string(inspection.pieces.size()) +
                         (inspection.pieces.size() == 1 ? " piece" : " pieces"));
    row("publisher", text_summary(header.publisher));
    row("product name", text_summary(header.product_name));
    row("start menu", text_summary(header.product_start_menu));
    row("default dir", text_summary(header.default_dir));
    row("version", text_summary(header.version));
    row("registry key", text_summary(header.product_registry_key));
    row("welcome", text_summary(header.welcome_text));
    row("license", text_summary(header.license_text));
    row("readme", text_summary(header.readme_text));
    row("pre_install", text_summary(header.pre_install_batch));
    row("post_install", text_summary(header.post_install_batch));
    row("exit", text_summary(header.exit_batch));
    row("pre_uninstall", text_summary(header.pre_uninstall_batch));
    row("post_uninstall", text_summary(header.post_uninstall_batch));
}

// The entries in a table; false, with the reason on err, when the second pass fails.
bool print_entries(const Inspection& inspection, std::ostream& out, std::ostream& err)
{
    out << "  " << std::left << std::setw(8) << "type" << std::right << std::setw(10) << "size" << "  "
        << std::left << std::setw(20) << "date" << std::setw(20) << "shortcuts" << "name [label]\n";
    std::string stopped = for_each_entry(inspection, [&out](int32_t, EntryVisit& visit) {
        visit.finish(); // the date and the label follow the content
        const FileEntry& entry = visit.entry();
        out << "  " << std::left << std::setw(8) << type_name(entry.type) << std::right << std::setw(10)
            << entry.content_size << "  " << std::left << std::setw(20) << date_text(entry.date) << std::setw(20)
            << shortcut_text(entry) << entry.name.c_str();
        if (!entry.label.is_empty())
            out << " [" << entry.label.c_str() << "]";
        out << "\n";
    });
    if (!stopped.empty())
        err << inspection.path << ": " << stopped << "\n";
    return stopped.empty();
}

// Writes one entry below folder as its content is read, and prints its path;
// false, with a message, when it cannot. A file that cannot be written whole is
// removed.
bool write_entry(EntryVisit& visit, const OutputFolder& root, const std::string& folder, std::ostream& out,
                 std::ostream& err)
{
    // The entry is bound before its content has been read, so only the fields stored ahead of the
    // content, such as the name and type, may be used until finish() has run.
    const FileEntry& entry = visit.entry();
    // The reader has refused unsafe names already; this keeps the writer safe on its own.
    if (!is_contained_name(entry.name.c_str())) {
        err << "quorvane extract: refusing \"" << entry.name.c_str() << "\": it would leave " << folder << "\n";
        return false;
    }
    // The prefix keeps shared files and fonts apart from normal files of the same name. A font
    // named a\b.ttf becomes fonts/a/b.ttf, with each backslash turned into a slash.
    std::string relative = entry.type == ENTRY_SHARED ? "shared/" : entry.type == ENTRY_FONT ? "fonts/" : "";
    for (const char* c = entry.name.c_str(); *c; ++c)
        relative.push_back(*c == '\\' ? '/' : *c);
    std::string path = folder + "/" + relative;
    std::string problem;
    // The file is opened from root by its relative name; path is there only for the messages.
    FileBelow file = open_below(root, relative, problem);
    if (!file.is_open()) {
        err << "quorvane extract: cannot write " << path << ": " << problem << "\n";
        return false;
    }
    const uint8_t* bytes = nullptr;
    // The loop ends both at the end of the content and on a negative result, so it cannot tell
    // success from failure by itself; finish() below decides that. Each piece is appended before
    // the next read, which sets bytes again.
    for (int32_t got; (got = visit.read_content(&bytes, EXTRACT_PIECE)) > 0;) {
        if (!file.append(bytes, static_cast<size_t>(got), problem)) {
            file.remove();
            err << "quorvane extract: cannot write " << path << ": " << problem << "\n";
            return false;
        }
    }
    if (!visit.finish()) {
        // Read once already: the archive changed while it was extracted.
        file.remove();
        // A fault of zero means that the bytes could be read but their checksum did not agree,
        // hence the two wordings.
        err << "quorvane extract: " << path << " is not written: "
            << (visit.fault() ? fault_text(visit.fault()) : "the content does not match its checksum") << "\n";
        return false;
    }
    // The time is set after the last append, because writing to a file moves its modification
    // time. An entry without a date skips both branches, and an invalid date brings a message but
    // still counts as written.
    time_t moment = 0;
    if (entry.date.has_date() && time_from_file_date(entry.date, moment))
        file.set_modified(moment);
    else if (entry.date.has_date())
        err << "quorvane extract: " << path << ": the stored date is not valid; left as it is\n";
    out << path << "\n";
    return true;
}

} // namespace

int command_build(const BuildArguments& arguments, std::ostream& out, std::ostream& err)
{
    // The display exists even when no progress is wanted; the builder then simply gets a null
    // pointer. end() is called before the reports and before each error message below, so that
    // they do not run into a progress line.
    ProgressDisplay display(err);
    BuildProgress* progress = arguments.show_progress ? &display : nullptr;
    try {
        Manifest manifest = load_manifest(arguments.manifest);
        std::string stub_path = arguments.stub;
        // The architecture serves only to find a shipped stub, so it is not checked when a stub
        // was named.
        if (stub_path.empty()) {
            if (arguments.arch != "i686" && arguments.arch != "x86_64")
                throw BuildError("unknown architecture \"" + arguments.arch + "\" (i686 or x86_64)");
            std::vector<std::string> places = shipped_stub_paths(arguments.arch);
            for (const std::string& place : places) {
                std::error_code error;
                // With an error_code, exists() returns false instead of throwing, so a place that
                // cannot be examined is passed over like a missing one. The first place that
                // exists wins.
                if (std::filesystem::exists(host::fs_path(place), error)) {
                    stub_path = place;
                    break;
                }
            }
            // The message names two places, so shipped_stub_paths must return at least two.
            if (stub_path.empty())
                throw BuildError("no stub for " + arguments.arch + " at " + places[0] + " nor at " + places[1] +
                                 " (build the Windows programs, or name a stub with --stub FILE)");
        }
        if (arguments.level != 0)
            manifest.options.level = arguments.level;
        Bytes stub = read_file_bytes(stub_path, "stub");
        // The list starts with the manifest, its text files and the stub, and goes to
        // build_installer by address so that the inputs met during the build can join it.
        // depfile_text keeps this order.
        std::vector<std::string> inputs = {arguments.manifest};
        inputs.insert(inputs.end(), manifest.text_files.begin(), manifest.text_files.end());
        inputs.push_back(stub_path);
        ArchiveImage image = build_installer(manifest, stub, progress, &inputs);
        display.end();
        // The image is written before the dependency file, so an exception from write_image leaves
        // no new dependency file behind.
        std::vector<std::string> written = write_image(image, arguments.output);
        if (!arguments.depfile.empty())
            write_depfile(arguments.depfile, depfile_text(arguments.output, inputs));
        // written and image.files are read by the same index, so both must be in the same order.
        for (size_t i = 0; i < written.size() && !arguments.quiet; ++i)
            out << "wrote " << written[i] << " (" << image.files[i].size() << " bytes)\n";
        // Looks for one more piece beyond this build: after two files it asks for
        // disk_file_name(2). Only that one name is tried, and finding it brings a warning while
        // the status stays 0.
        std::string stale = host::folder_of(arguments.output) + "/" + disk_file_name(image.files.size());
        std::error_code error;
        if (std::filesystem::exists(host::fs_path(stale), error))
            err << "warning: " << stale << " is left from an earlier build and is not part of this one\n";
        return 0;
    } catch (const BuildError& error) {
        display.end();
        err << "quorvane build: " << error.what() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        display.end();
        err << "quorvane build: there is not enough memory to build " << arguments.manifest
            << " (the builder holds the product's files and its data area in memory)\n";
        return 1;
    } catch (const std::length_error& error) {
        // The compressor's bound on its input, far above the format's.
        display.end();
        err << "quorvane build: the product is too large for the archive: " << error.what() << "\n";
        return 1;
    }
}

int command_list(const std::string& file, std::ostream& out, std::ostream& err)
{
    Inspection inspection = inspect_archive(file);
    int status = 0;
    // A header can have been read although the inspection found failures, so a damaged archive is
    // still listed as far as possible. The failures follow the listing, and the status is 1 if
    // either pass had trouble.
    if (inspection.header_read) {
        out << file << "\n";
        print_header(inspection, out);
        out << "\n";
        if (!print_entries(inspection, out, err))
            status = 1;
    }
    print_failures(inspection, file, err);
    return inspection.ok() ? status : 1;
}

int command_verify(const std::string& file, std::ostream& out, std::ostream& err)
{
    Inspection inspection = inspect_archive(file);
    // Notes go to out and leave the status alone; only failures make the verification fail.
    for (const std::string& note : inspection.notes)
        out << file << ": note: " << note << "\n";
    if (!inspection.ok()) {
        print_failures(inspection, file, err);
        err << file << ": verification FAILED\n";
        return 1;
    }
    out << file << ": OK: header, stub, " << inspection.entries_read << " entries, data area of "
        << inspection.data_bytes_read << " bytes in " << inspection.pieces.size()
        << (inspection.pieces.size() == 1 ? " piece" : " pieces") << "\n";
    return 0;
}

int command_extract(const std::string& file, const std::string& folder, std::ostream& out, std::ostream& err)
{
    // A first pass reads and checks everything; only a sound archive is written.
    Inspection inspection = inspect_archive(file);
    if (!inspection.ok()) {
        print_failures(inspection, file, err);
        err << "quorvane extract: nothing was written\n";
        return 1;
    }
    std::string problem;
    // The folder is opened only after the inspection has passed, so a damaged archive does not
    // even create it.
    OutputFolder root = open_folder(folder, problem);
    if (!root.is_open()) {
        err << "quorvane extract: cannot create " << folder << ": " << problem << "\n";
        return 1;
    }
    int status = 0;
    // The callback returns nothing, so an entry that cannot be written does not itself end the
    // walk. If the second of three has a refused name, the first and third can still be written,
    // and the status is 1.
    std::string stopped = for_each_entry(inspection, [&](int32_t, EntryVisit& visit) {
        if (!write_entry(visit, root, folder, out, err))
            status = 1;
    });
    if (!stopped.empty()) {
        err << "quorvane extract: " << file << ": " << stopped << "\n";
        status = 1;
    }
    return status;
}
