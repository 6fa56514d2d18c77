#include "archive/name_rules.h"

#include "archive/archive_header.h"
#include "core32/memory.h"
#include "core32/string.h"
#include "system/path_text.h"

#include <cstring>

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// The component [begin, end) as Windows resolves it: trailing dots and blanks
// are dropped ("NUL. " and "Uninstall.EXE." name what "NUL" and "Uninstall.EXE" name).
const char* resolved_end(const char* begin, const char* end)
{
    while (end > begin && (end[-1] == '.' || end[-1] == ' '))
        --end;
    return end;
}

bool equals_no_case(const char* begin, const char* end, const char* word)
{
    size_t length = static_cast<size_t>(end - begin);
    return std::strlen(word) == length && equal_no_case(begin, word, static_cast<int>(length));
}

// The devices that Windows opens instead of a file, whatever extension follows
// the base name: CON, PRN, AUX, NUL, COM1-9, LPT1-9 (also with the superscript
// digits 1, 2 and 3 in UTF-8), CONIN$ and CONOUT$.
bool is_device_component(const char* begin, const char* end)
{
    const char* base_end = begin;
    while (base_end < end && *base_end != '.')
        ++base_end;
    while (base_end > begin && base_end[-1] == ' ')
        --base_end;
    // COM and LPT name devices only with a digit after them: 1 to 9, or the
    // superscript one, two or three (C2 B9, C2 B2, C2 B3).
    const char* word_end = base_end;
    if (base_end - begin >= 4) {
        const uint8_t last = static_cast<uint8_t>(base_end[-1]);
        if (last >= '1' && last <= '9')
            word_end -= 1;
        else if (base_end - begin >= 5 && static_cast<uint8_t>(base_end[-2]) == 0xC2 &&
                 (last == 0xB9 || last == 0xB2 || last == 0xB3))
            word_end -= 2;
    }
    const bool numbered = word_end != base_end;
    // One block of words, each ended by its 0, an empty one last: no table of
    // addresses for the loader to relocate. The last two take a digit.
    static const char words[] = "CON\0PRN\0AUX\0NUL\0CONIN$\0CONOUT$\0COM\0LPT\0";
    int index = 0;
    for (const char* word = words; *word != 0; word += std::strlen(word) + 1, ++index) {
        if ((index >= 6) == numbered && equals_no_case(begin, word_end, word))
            return true;
    }
    return false;
}

// The bytes of the UTF-8 sequence that the byte at p starts, as its lead byte
// tells: 1 for a byte that starts none, or when the sequence would pass end.
int sequence_length(const char* p, const char* end)
{
    const uint8_t lead = static_cast<uint8_t>(*p);
    // Lead bytes C0-DF start two bytes, E0-EF three, F0-F7 four.
    int length = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return end - p < length ? 1 : length;
}

// The component's length in UTF-16 units when its bytes are UTF-8; a byte that
// does not start a UTF-8 sequence counts as one unit.
int32_t utf16_units(const char* begin, const char* end)
{
    int32_t units = 0;
    for (const char* p = begin; p < end;) {
        int length = sequence_length(p, end);
        units += length == 4 ? 2 : 1;
        p += length;
    }
    return units;
}

// Characters the file system refuses in a name: the file could never be made,
// so the archive that names it is refused before anything is.
bool is_forbidden_character(char c)
{
    return c != 0 && ((c > 0 && c < 0x20) || std::strchr("<>\"|?*", c) != nullptr);
}

// The rules every name from the archive follows that is joined to a folder.
NameFault path_fault(const char* name)
{
    if (std::strlen(name) > static_cast<size_t>(NAME_MAX_BYTES))
        return NameFault::too_long;
    if (!is_contained_name(name))
        return NameFault::leaves_folder;
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p != 0 && is_forbidden_character(*p))
            return NameFault::character;
        if (*p == 0 || is_separator(*p)) {
            if (is_device_component(component, p))
                return NameFault::device;
            if (utf16_units(component, p) > COMPONENT_MAX_UNITS)
                return NameFault::too_long;
            if (*p == 0)
                return NameFault::none;
            component = p + 1;
        }
    }
}

// A name that the program's own files at the top of the installation folder
// stand in the way of: one of them ("Uninstall.EXE", "./uninstall.exe. "), or a
// path through a folder of that name ("Install.LOG\\a.txt"), which would keep the
// program from writing its file there.
bool is_reserved_name(const char* name)
{
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p != 0 && !is_separator(*p))
            continue;
        const char* end = resolved_end(component, p); // empty for "" and "."
        if (end > component)
            return equals_no_case(component, end, UNINSTALLER_NAME) || equals_no_case(component, end, INSTALL_LOG_NAME) ||
                   equals_no_case(component, end, INSTALLED_LIST_NAME);
        if (*p == 0)
            return false;
        component = p + 1;
    }
}

// The letters whose case is folded, as ranges of characters: small letters of
// Latin-1, Greek and Cyrillic that move by change to their capitals, and
// (Latin Extended-A) pairs of capital and small letter side by side, the
// capital first, at a character of the same parity as the range's first.
struct ShiftedRange {
    uint16_t first;
    uint16_t last;
    int16_t change;
};

constexpr ShiftedRange SHIFTED_LETTERS[] = {
    {'a', 'z', -0x20},
    {0xE0, 0xF6, -0x20},
    {0xF8, 0xFE, -0x20},
    {0xFF, 0xFF, 0x178 - 0xFF},
    {0x3B1, 0x3C1, -0x20},
    {0x3C2, 0x3C2, 0x3A3 - 0x3C2}, // final sigma
    {0x3C3, 0x3C9, -0x20},
    {0x430, 0x44F, -0x20},
    {0x450, 0x45F, -0x50},
};

struct PairedRange {
    uint16_t first;
    uint16_t last;
};

constexpr PairedRange PAIRED_LETTERS[] = {{0x100, 0x12F}, {0x132, 0x137}, {0x139, 0x148}, {0x14A, 0x177}, {0x179, 0x17E}};

// The character at p (a UTF-8 sequence, or one byte that starts none) with its
// letter case folded to upper case where Windows and this table agree; p moves
// past it.
uint32_t folded_character(const char*& p, const char* end)
{
    const uint8_t lead = static_cast<uint8_t>(*p);
    int length = sequence_length(p, end);
    // The lead byte of a sequence of length bytes keeps its low 6 - length bits.
    uint32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (int i = 1; i < length; ++i) {
        const uint8_t next = static_cast<uint8_t>(p[i]);
        if ((next & 0xC0) != 0x80) { // not a sequence after all: the lead byte alone
            c = lead;
            length = 1;
            break;
        }
        c = c << 6 | (next & 0x3F);
    }
    p += length;
    if (length == 1 && lead >= 0x80)
        return 0x80000000u | lead; // a stray byte never equals a character
    for (const ShiftedRange& range : SHIFTED_LETTERS) {
        if (c >= range.first && c <= range.last)
            return c + range.change;
    }
    for (const PairedRange& range : PAIRED_LETTERS) {
        if (c >= range.first && c <= range.last)
            return c - ((c ^ range.first) & 1); // the small letter to the capital before it
    }
    return c;
}

constexpr uint64_t HASH_START = 0xCBF29CE484222325ull; // FNV-1a, 64 bits
constexpr uint64_t HASH_PRIME = 0x100000001B3ull;

uint64_t hash_word(uint64_t hash, uint32_t word)
{
    for (int i = 0; i < 4; ++i) {
        hash ^= (word >> (8 * i)) & 0xFF;
        hash *= HASH_PRIME;
    }
    return hash;
}

// Destinations: the installation folder (types 0 and 5), the shared folder,
// the Fonts folder.
uint32_t destination_of(uint32_t entry_type)
{
    return entry_type == ENTRY_STARTUP ? ENTRY_NORMAL : entry_type;
}

} // namespace

NameClashes::~NameClashes()
{
    mem_free(files_.slots);
    mem_free(folders_.slots);
}

bool NameClashes::HashSet::contains(uint64_t hash) const
{
    if (capacity == 0)
        return false;
    hash = hash ? hash : 1;
    for (uint32_t i = static_cast<uint32_t>(hash) & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
        if (slots[i] == hash)
            return true;
        if (slots[i] == 0)
            return false;
    }
}

void NameClashes::HashSet::insert(uint64_t hash)
{
    hash = hash ? hash : 1;
    if (2 * (count + 1) > capacity) { // at most half full: short probes
        const uint32_t old_capacity = capacity;
        uint64_t* const old_slots = slots;
        capacity = capacity ? 2 * capacity : 64;
        slots = static_cast<uint64_t*>(mem_alloc(capacity * sizeof(uint64_t)));
        std::memset(slots, 0, capacity * sizeof(uint64_t));
        count = 0;
        for (uint32_t i = 0; i < old_capacity; ++i) {
            if (old_slots[i] != 0)
                insert(old_slots[i]);
        }
        mem_free(old_slots);
    }
    for (uint32_t i = static_cast<uint32_t>(hash) & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
        if (slots[i] == hash)
            return;
        if (slots[i] == 0) {
            slots[i] = hash;
            ++count;
            return;
        }
    }
}

namespace {

// Walks a name's path as Windows resolves it, folding the hash of each folder on
// the way and of the whole name at the end. folder(hash, length) is called for
// each folder, length being the bytes of the name that spell it; returns the
// name's hash.
template <typename FolderSeen>
uint64_t walk_path(const char* name, uint32_t entry_type, FolderSeen folder)
{
    uint64_t hash = hash_word(HASH_START, destination_of(entry_type));
    const char* hashed_end = nullptr; // where the last component hashed ends in the name
    const char* component = name;
    for (const char* p = name;; ++p) {
        if (*p != 0 && !is_separator(*p))
            continue;
        const char* end = resolved_end(component, p); // empty for "" (a\\b) and "."
        if (end > component) {
            if (hashed_end)
                folder(hash, static_cast<size_t>(hashed_end - name));
            hash = hash_word(hash, '\\');
            for (const char* c = component; c < end;)
                hash = hash_word(hash, folded_character(c, end));
            hashed_end = p; // as written, trailing dots and all
        }
        if (*p == 0)
            return hash;
        component = p + 1;
    }
}

} // namespace

bool NameClashes::add(const char* name, uint32_t entry_type)
{
    // One walk checks each folder against the earlier files and adds it. A
    // name's folders are the paths in front of its last component, never the
    // name itself ("a\." names the folder a and has none), so its own folders
    // cannot make it clash.
    bool clash = false;
    const uint64_t file = walk_path(name, entry_type, [&](uint64_t folder, size_t) {
        if (files_.contains(folder))
            clash = true;
        folders_.insert(folder);
    });
    if (clash || folders_.contains(file))
        return false;
    files_.insert(file);
    return true;
}

uint64_t entry_path_key(const char* name, uint32_t entry_type, FolderKeySeen folder, void* context)
{
    return walk_path(name, entry_type, [&](uint64_t hash, size_t length) {
        if (folder)
            folder(context, hash, length);
    });
}

NameFault entry_name_fault(const char* name, uint32_t entry_type)
{
    NameFault fault = path_fault(name ? name : "");
    if (fault != NameFault::none)
        return fault;
    if ((entry_type == ENTRY_NORMAL || entry_type == ENTRY_STARTUP) && is_reserved_name(name))
        return NameFault::reserved;
    return NameFault::none;
}

NameFault entry_label_fault(const char* label, uint32_t entry_type, uint32_t attributes)
{
    const char* text = label ? label : "";
    bool names_shortcuts = (entry_type == ENTRY_NORMAL || entry_type == ENTRY_STARTUP) &&
                           (attributes & (ATTR_DESKTOP_SHORTCUT | ATTR_START_MENU_SHORTCUT));
    if (names_shortcuts && text[0] != 0)
        return path_fault(text);
    return std::strlen(text) > static_cast<size_t>(NAME_MAX_BYTES) ? NameFault::too_long : NameFault::none;
}

NameFault folder_name_fault(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return NameFault::none;
    return path_fault(name);
}

const char* name_fault_text(NameFault fault)
{
    switch (fault) {
    case NameFault::none: return "is usable";
    case NameFault::leaves_folder: return "would leave its destination folder (empty, absolute, drive, colon or ..)";
    case NameFault::device: return "names a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension)";
    case NameFault::too_long: return "is too long (more than 8191 bytes, or a part of more than 255 characters)";
    case NameFault::reserved: return "is one of the setup program's own files (Uninstall.EXE, Uninstall.DAT, Install.LOG)";
    case NameFault::character: return "holds a character no Windows name may hold (< > \" | ? * or a control character)";
    }
    return "is not usable";
}
