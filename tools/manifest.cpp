/*
 * Turns TOML text into a Manifest, stopping at the first problem with a BuildError. load_manifest
 * reads the file; read_manifest parses it, refuses unknown top-level names, then goes through the
 * tables in a fixed order with a TableReader for each. A reader records the keys it is asked for,
 * so finish, which refuses the rest, and list_keys must come after the last request. The same
 * record feeds manifest_keys, which runs the parser on a built-in manifest.
 */
#include "tools/manifest.h"

#include "archive/archive_header.h"
#include "archive/file_entry.h"
#include "archive/name_rules.h"
#include "tools/build_error.h"
#include "tools/closest_name.h"
#include "tools/compressor.h"
#include "tools/local_time.h"
#include "tools/name_messages.h"
#include "tools/regular_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

// Pairs a key of [flags] with the header bit that it sets or clears.
struct FlagKey {
    const char* key;
    uint32_t bit;
};

// read_manifest asks for each row in turn, so a row added here becomes a valid key, a known key
// and a settable bit at once.
const FlagKey flag_keys[] = {
    {"uninstall_first", FLAG_UNINSTALL_FIRST},
    {"no_file_list", FLAG_NO_FILE_LIST},
    {"uninstallable", FLAG_UNINSTALLABLE},
    {"ask_per_font", FLAG_ASK_PER_FONT},
    {"always_log", FLAG_ALWAYS_LOG},
    {"ask_directory", FLAG_ASK_DIRECTORY},
    {"automatic", FLAG_AUTOMATIC},
    {"automatic_uninstall", FLAG_AUTOMATIC_UNINSTALL},
    {"remove_directory", FLAG_REMOVE_DIRECTORY},
    {"checksums", FLAG_CHECKSUMS},
};

struct TypeName {
    const char* name;
    uint32_t type;
};

// The error for an unknown type in read_file_item spells these names out itself, so a new row
// needs that message extended too.
const TypeName type_names[] = {
    {"normal", ENTRY_NORMAL},
    {"shared", ENTRY_SHARED},
    {"font", ENTRY_FONT},
    {"startup", ENTRY_STARTUP},
};

// Reads one table: each key is taken once, and whatever is left over is unknown.
class TableReader {
public:
    // file and table are kept as references and must outlive the reader. The prefix goes before
    // the key in messages: "product." and "name" are reported as product.name.
    TableReader(const std::string& file, const toml::table& table, std::string prefix)
        : file_(file), table_(table), prefix_(std::move(prefix))
    {
    }

    // A null node, as for an absent key, puts the error on the table's own line. The throw ends
    // the whole load, so code after a call can rely on the condition it tested.
    [[noreturn]] void fail(const toml::node* node, const std::string& key, const std::string& message) const
    {
        int line = node ? static_cast<int>(node->source().begin.line) : table_line();
        throw BuildError(manifest_message(file_, line, prefix_ + key, message));
    }

    int table_line() const { return static_cast<int>(table_.source().begin.line); }

    // The key is recorded before the lookup, so an absent one still counts as valid in finish and
    // list_keys. Returns null when absent. Taking a key twice changes nothing, since the record is
    // a set.
    const toml::node* take(const std::string& key)
    {
        taken_.insert(key);
        return table_.get(key);
    }

    // Looks without recording: a key tested here but not taken would be refused by finish as
    // unknown.
    bool has(const std::string& key) const { return table_.contains(key); }

    // The fallback stands in for an absent key only. A key given as "" returns an empty string,
    // and callers that need content test for that themselves.
    std::string text(const std::string& key, const std::string& fallback = "")
    {
        const toml::node* node = take(key);
        if (!node)
            return fallback;
        if (!node->is_string())
            fail(node, key, std::string("expected a string, found ") + type_name(*node));
        return std::string(node->as_string()->get());
    }

    std::string required_text(const std::string& key)
    {
        if (!has(key)) {
            // A misspelling of the key says more than its absence.
            for (const auto& [written, node] : table_) {
                std::string name(written.str());
                // Keys already taken are valid names of their own and are passed over. The only
                // candidate is the required key, so a match means this name resembles it, and the
                // error then points at the misspelt line instead of the table's.
                if (!taken_.count(name) && closest_name(name, {key}) == key)
                    fail(&node, name, "unknown key" + did_you_mean(name, {key}));
            }
            fail(nullptr, key, "missing key");
        }
        return text(key);
    }

    // The setup program refuses an archive whose header holds a longer name or text.
    void check_length(const std::string& key, const std::string& what, const std::string& value, int32_t limit) const
    {
        // The size is in bytes, not letters, so a UTF-8 character outside ASCII counts as two or
        // more. A value of exactly limit bytes passes.
        if (value.size() > static_cast<size_t>(limit))
            fail(table_.get(key), key,
                 what + " is " + std::to_string(value.size()) + " bytes long; the setup program takes at most " +
                     std::to_string(limit));
    }

    bool flag(const std::string& key, bool fallback)
    {
        const toml::node* node = take(key);
        if (!node)
            return fallback;
        if (!node->is_boolean())
            fail(node, key, std::string("expected true or false, found ") + type_name(*node));
        return node->as_boolean()->get();
    }

    // low and high are both allowed values. They bind a given value but not the fallback, which
    // may lie outside them: medium_size falls back to 0 with a low of 1.
    int64_t integer(const std::string& key, int64_t fallback, int64_t low, int64_t high)
    {
        const toml::node* node = take(key);
        if (!node)
            return fallback;
        if (!node->is_integer())
            fail(node, key, std::string("expected an integer, found ") + type_name(*node));
        int64_t value = node->as_integer()->get();
        if (value < low || value > high)
            fail(node, key, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
        return value;
    }

    // A date as "YYYY-MM-DD HH:MM:SS" or as a TOML local date-time.
    FileDate date(const toml::node* node, const std::string& key)
    {
        // node must not be null; callers test the result of take first.
        FileDate result;
        if (const auto* value = node->as_date_time()) {
            const toml::date_time& moment = value->get();
            // The archive keeps local calendar fields, and an offset would tie the value to
            // another zone, so it is refused and not converted.
            if (moment.offset)
                fail(node, key, "give a local date and time, without a time zone");
            result.year = moment.date.year;
            result.month = moment.date.month;
            result.day = moment.date.day;
            result.hour = moment.time.hour;
            result.minute = moment.time.minute;
            result.second = moment.time.second;
            // A date-time that is not valid drops to the error at the end, along with text that
            // parse_date_text refuses and nodes of other types, such as a TOML date without a
            // time.
            if (result.is_valid())
                return result;
        } else if (node->is_string() && parse_date_text(std::string(node->as_string()->get()), result)) {
            return result;
        }
        fail(node, key, "expected a date \"YYYY-MM-DD HH:MM:SS\" (a valid one, years 1601 and later)");
    }

    // Every key of the table must have been taken; the keys taken are the
    // table's valid keys, whether given or not.
    void finish() const
    {
        for (const auto& [key, node] : table_) {
            std::string name(key.str());
            if (!taken_.count(name))
                fail(&node, name,
                     "unknown key" + did_you_mean(name, std::vector<std::string>(taken_.begin(), taken_.end())));
        }
    }

    // The table's valid keys, as "table.key", onto keys.
    void list_keys(const std::string& table, std::vector<std::string>& keys) const
    {
        // taken_ is a sorted set, so the keys come out in alphabetical order and not in the order
        // they were asked for.
        for (const std::string& key : taken_)
            keys.push_back(table + "." + key);
    }

    static const char* type_name(const toml::node& node)
    {
        switch (node.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a number";
        case toml::node_type::boolean: return "a boolean";
        default: return "a date or time";
        }
    }

private:
    const std::string& file_;
    const toml::table& table_;
    std::string prefix_;
    // Keys asked for so far, whether the table holds them or not.
    std::set<std::string> taken_;
};

// "a/b.toml" gives "a" and "b.toml" gives ".". "/b.toml" needs its own case, because cutting at
// position 0 would leave an empty string and not the root.
std::string folder_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// key = "inline" or key_file = "path"; not both.
// true when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_utf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length: 0x41 gives 1, 0xC3 gives 2, 0xE2
        // gives 3, 0xF0 gives 4. A continuation byte such as 0x80, or a byte from 0xF8 up, gives 0
        // and is refused.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the text stops here, before the loop below would index
        // past it.
        if (length == 0 || i + length > text.size())
            return false;
        // The mask strips the length marker from the lead byte. For C3 A9, 0x7F >> 2 is 0x1F and
        // leaves 3; the next byte adds six bits, 3 << 6 | 0x29, which is 0xE9.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length: the least code that needs that many bytes. C0 AF decodes to 0x2F,
        // below 0x80, so it is refused as overlong.
        static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Takes a text from key or from the file that key_file names, and returns an empty one when
// neither is given. Both ways end in the same byte limit.
std::string text_or_file(TableReader& table, const std::string& key, const std::string& folder)
{
    std::string file_key = key + "_file";
    table.take(file_key); // a valid key, whether given or not
    // has must be asked for both keys, since an empty string still counts as given.
    if (table.has(key) && table.has(file_key))
        table.fail(table.take(file_key), file_key, "give either " + key + " or " + file_key + ", not both");
    // With neither key given, this branch still records key through text, so both names reach the
    // list of known keys.
    if (!table.has(file_key)) {
        std::string text = table.text(key);
        table.check_length(key, "the text", text, HEADER_TEXT_MAX_BYTES);
        return text;
    }
    const toml::node* node = table.take(file_key);
    std::string name = table.text(file_key);
    if (name.empty())
        table.fail(node, file_key, "the file name is empty");
    // A relative name starts from the manifest's folder, not the working directory: "a.txt" in
    // folder "dir" opens "dir/a.txt".
    std::string path = name[0] == '/' ? name : folder + "/" + name;
    std::string content, problem;
    if (!read_whole_file(path, content, problem))
        table.fail(node, file_key, "cannot read " + path + ": " + problem);
    // Texts are stored as UTF-8; a byte-order mark is not part of the text.
    static const char BOM[] = "\xEF\xBB\xBF";
    // The mark is removed ahead of the length check, so its three bytes do not count towards the
    // limit. A file shorter than the mark simply compares unequal.
    if (content.compare(0, 3, BOM) == 0)
        content.erase(0, 3);
    // is_utf8 would refuse these bytes as well, but its message suggests converting from a
    // single-byte code page, so UTF-16 has to be recognised first.
    if (content.compare(0, 2, "\xFF\xFE") == 0 || content.compare(0, 2, "\xFE\xFF") == 0)
        table.fail(node, file_key, path + " is UTF-16; save it as UTF-8");
    if (!is_utf8(content))
        table.fail(node, file_key,
                   path + " is not UTF-8 (convert it first, for example with iconv -f CP1252 -t UTF-8)");
    // A zero byte is well-formed UTF-8 and passes is_utf8, hence a test of its own.
    if (content.find('\0') != std::string::npos)
        table.fail(node, file_key, path + " contains a zero byte; texts and scripts cannot hold one");
    table.check_length(file_key, path, content, HEADER_TEXT_MAX_BYTES);
    return content;
}

// A table below the root, or null when it is absent.
const toml::table* sub_table(const std::string& file, const toml::table& root, const char* name)
{
    // A name that holds a plain value, as in flags = 1, is an error and not an absent table. The
    // pointer returned belongs to root and lasts no longer than it.
    const toml::node* node = root.get(name);
    if (!node)
        return nullptr;
    if (!node->is_table())
        throw BuildError(manifest_message(file, static_cast<int>(node->source().begin.line), name,
                                          std::string("expected a table [") + name + "]"));
    return node->as_table();
}

bool is_glob(const std::string& source)
{
    return source.find_first_of("*?[") != std::string::npos;
}

// The order of reading matters: the destination check depends on is_glob and type, and the label
// check on type and attributes, so each comes after what it needs. The third [[file]] table
// reports its keys as file[3].source and so on.
FileItem read_file_item(const std::string& file, const toml::table& table, int index, std::vector<std::string>& keys)
{
    TableReader reader(file, table, "file[" + std::to_string(index) + "].");
    FileItem item;
    item.index = index;
    item.line = reader.table_line();
    item.source = reader.required_text("source");
    if (item.source.empty())
        reader.fail(table.get("source"), "source", "the source is empty");
    item.is_glob = is_glob(item.source);

    // Keeps an absent destination apart from an empty one. For a single file an empty name is
    // refused, while for a glob it means the top folder.
    item.destination_given = reader.has("destination");
    item.destination = reader.text("destination");
    const toml::node* destination = table.get("destination");
    if (item.destination_given && !item.is_glob && item.destination.empty())
        reader.fail(destination, "destination", "the destination name is empty");

    std::string type = reader.text("type", "normal");
    bool known = false;
    for (const TypeName& name : type_names) {
        if (type == name.name) {
            item.type = name.type;
            known = true;
        }
    }
    if (!known)
        reader.fail(table.get("type"), "type", "unknown type \"" + type + "\" (normal, shared, font or startup)");
    // A glob's destination is the folder of the names it makes; those are checked when the glob is expanded.
    NameFault destination_fault = item.is_glob ? folder_name_fault(item.destination.c_str())
                                               : entry_name_fault(item.destination.c_str(), item.type);
    // An empty destination passes whatever the fault says: by now it is either absent or a glob's
    // top folder.
    if (!item.destination.empty() && destination_fault != NameFault::none)
        reader.fail(destination, "destination",
                    name_fault_message("unsafe destination", item.destination, destination_fault));

    bool desktop = reader.flag("desktop", false);
    bool start_menu = reader.flag("start_menu", false);
    // When both shortcuts are asked for, the error lands on desktop.
    if ((desktop || start_menu) && item.type != ENTRY_NORMAL && item.type != ENTRY_STARTUP)
        reader.fail(table.get(desktop ? "desktop" : "start_menu"), desktop ? "desktop" : "start_menu",
                    "shortcuts are made for normal and startup files only");
    item.attributes = (desktop ? ATTR_DESKTOP_SHORTCUT : 0) | (start_menu ? ATTR_START_MENU_SHORTCUT : 0);

    item.label_given = reader.has("label");
    item.label = reader.text("label");
    // The check also runs on an empty or absent label. A fault in an absent one is reported at the
    // table's line.
    NameFault label_fault = entry_label_fault(item.label.c_str(), item.type, item.attributes);
    if (label_fault != NameFault::none)
        reader.fail(table.get("label"), "label", name_fault_message("unsafe label", item.label, label_fault));

    // The words "source" and "none" are compared first, because reader.date would refuse them as
    // malformed dates. Without the key, date_choice keeps its default, source.
    if (const toml::node* date = reader.take("date")) {
        if (date->is_string() && date->as_string()->get() == "source")
            item.date_choice = DateChoice::source;
        else if (date->is_string() && date->as_string()->get() == "none")
            item.date_choice = DateChoice::none;
        else {
            item.fixed_date = reader.date(date, "date");
            item.date_choice = DateChoice::fixed;
        }
    }
    reader.finish();
    // Every [[file]] table is asked for the same keys, so the first one's list is enough; listing
    // them all would repeat each key once per table.
    if (index == 1)
        reader.list_keys("file", keys);
    return item;
}

} // namespace

std::string manifest_message(const std::string& file, int line, const std::string& key, const std::string& message)
{
    return file + ":" + std::to_string(line) + ": " + key + ": " + message;
}

namespace {

// path labels the messages and gives the folder for relative names, but is not opened here, which
// lets manifest_keys pass a made-up one.
Manifest read_manifest(const std::string& content, const std::string& path)
{
    toml::table root;
    try {
        // A syntax error is turned into a BuildError, so it reaches the caller in the same way as
        // the checks below, though without a key.
        root = toml::parse(content, path);
    } catch (const toml::parse_error& error) {
        std::ostringstream message;
        message << path << ":" << error.source().begin.line << ": " << error.description();
        throw BuildError(message.str());
    }

    Manifest manifest;
    manifest.path = path;
    manifest.folder = folder_of(path);
    // A reference into manifest: whatever is set through header ends up in the record returned.
    HeaderRecord& header = manifest.header;
    // A new table needs its name here as well as a reader below, or the loop refuses it before
    // anything reads it.
    const std::vector<std::string> known_tables = {"product", "flags", "texts", "scripts", "data", "file"};
    for (const auto& [key, node] : root) {
        std::string name(key.str());
        if (std::find(known_tables.begin(), known_tables.end(), name) == known_tables.end())
            throw BuildError(manifest_message(path, static_cast<int>(node.source().begin.line), name,
                                              "unknown key" + did_you_mean(name, known_tables)));
    }

    const toml::table* product = sub_table(path, root, "product");
    if (!product)
        throw BuildError(manifest_message(path, 1, "product", "missing table [product]"));
    {
        TableReader reader(path, *product, "product.");
        header.product_name = reader.required_text("name");
        if (header.product_name.empty())
            reader.fail(product->get("name"), "name", "the product name is empty");
        header.publisher = reader.text("publisher");
        header.version = reader.text("version");
        header.product_start_menu = reader.text("start_menu");
        NameFault start_menu_fault = folder_name_fault(header.product_start_menu.c_str());
        if (start_menu_fault != NameFault::none)
            reader.fail(product->get("start_menu"), "start_menu",
                        name_fault_message("unsafe start-menu folder", header.product_start_menu, start_menu_fault));
        header.default_dir = reader.text("default_dir");
        header.product_registry_key = reader.text("registry_key");
        // The pointers lead to the fields just filled in, so the loop measures the stored values
        // against one shared limit.
        const std::pair<const char*, const std::string*> names[] = {
            {"name", &header.product_name},       {"publisher", &header.publisher},
            {"version", &header.version},         {"default_dir", &header.default_dir},
            {"registry_key", &header.product_registry_key},
        };
        for (const auto& [key, value] : names)
            reader.check_length(key, "the " + std::string(key), *value, NAME_MAX_BYTES);
        // Without the key, archive_date keeps its default and archive_date_given stays false.
        if (const toml::node* date = reader.take("date")) {
            header.archive_date = reader.date(date, "date");
            manifest.archive_date_given = true;
        }
        reader.finish();
        reader.list_keys("product", manifest.known_keys);
    }

    header.flags = FLAG_CHECKSUMS; // checksums are on unless the manifest turns them off
    if (const toml::table* flags = sub_table(path, root, "flags")) {
        TableReader reader(path, *flags, "flags.");
        for (const FlagKey& flag : flag_keys) {
            // The bit's present state is the fallback, so an absent key leaves it as it was:
            // checksums stay on and the others off. A given false clears the bit, so checksums =
            // false undoes the starting value.
            bool fallback = (header.flags & flag.bit) != 0;
            header.flags = reader.flag(flag.key, fallback) ? header.flags | flag.bit : header.flags & ~flag.bit;
        }
        reader.finish();
        reader.list_keys("flags", manifest.known_keys);
    }

    if (const toml::table* texts = sub_table(path, root, "texts")) {
        TableReader reader(path, *texts, "texts.");
        header.welcome_text = text_or_file(reader, "welcome", manifest.folder);
        header.license_text = text_or_file(reader, "license", manifest.folder);
        header.readme_text = text_or_file(reader, "readme", manifest.folder);
        reader.finish();
        reader.list_keys("texts", manifest.known_keys);
    }

    // Scripts go through text_or_file like the texts, so a script file must be UTF-8 and keep to
    // the same byte limit.
    if (const toml::table* scripts = sub_table(path, root, "scripts")) {
        TableReader reader(path, *scripts, "scripts.");
        header.pre_install_batch = text_or_file(reader, "pre_install", manifest.folder);
        header.post_install_batch = text_or_file(reader, "post_install", manifest.folder);
        header.exit_batch = text_or_file(reader, "exit", manifest.folder);
        header.pre_uninstall_batch = text_or_file(reader, "pre_uninstall", manifest.folder);
        header.post_uninstall_batch = text_or_file(reader, "post_uninstall", manifest.folder);
        reader.finish();
        reader.list_keys("scripts", manifest.known_keys);
    }

    // Kept outside the table's block so that a manifest without [data] is compressed as well.
    bool compressed = true;
    if (const toml::table* data = sub_table(path, root, "data")) {
        TableReader reader(path, *data, "data.");
        compressed = reader.flag("compressed", true);
        // The range check comes before the cast, so the narrowing to int cannot change the value.
        manifest.options.level =
            static_cast<int>(reader.integer("level", DEFAULT_COMPRESSION_LEVEL, 1, COMPRESSION_LEVEL_COUNT));
        manifest.options.compress_header = reader.flag("header_compressed", true);
        // A given size must be at least 1, so a 0 returned here means that the key was absent.
        manifest.options.medium_size = reader.integer("medium_size", 0, 1, INT64_MAX);
        reader.finish();
        reader.list_keys("data", manifest.known_keys);
    }
    if (compressed)
        header.flags |= FLAG_COMPRESSED;

    if (const toml::node* files = root.get("file")) {
        const toml::array* list = files->as_array();
        // as_array gives null for a plain value such as file = 1, and the second test refuses
        // arrays of anything but tables. Together they ensure that as_table in the loop is not
        // null.
        if (!list || !list->is_array_of_tables())
            throw BuildError(manifest_message(path, static_cast<int>(files->source().begin.line), "file",
                                              "expected [[file]] tables"));
        // Raised before each call, so the first table is number 1; the items keep their written
        // order.
        int index = 0;
        for (const toml::node& node : *list)
            manifest.files.push_back(read_file_item(path, *node.as_table(), ++index, manifest.known_keys));
    }
    return manifest;
}

} // namespace

Manifest load_manifest(const std::string& path)
{
    std::string content, problem;
    // A manifest that cannot be read has no line or key to point at, so this message lacks the
    // usual form.
    if (!read_whole_file(path, content, problem))
        throw BuildError("cannot read the manifest " + path + ": " + problem);
    return read_manifest(content, path);
}

// Only the required keys are filled in; the others are learned from the readers asking for them. A
// new table or required key must be added to the text below, or its keys go unlisted or the parse
// throws.
std::vector<std::string> manifest_keys()
{
    // Every table present, so that every reader asks for its keys.
    static const char every_table[] = "[product]\nname = \"x\"\n[flags]\n[texts]\n[scripts]\n[data]\n"
                                      "[[file]]\nsource = \"x\"\n";
    return read_manifest(every_table, "(every table)").known_keys;
}
