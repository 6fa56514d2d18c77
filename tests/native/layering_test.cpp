// The layering of the tree (cmake/Layers.txt): no source file includes a file
// of a layer above its own or beside it. Read from the files themselves, so
// that the rule keeps holding as the code changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each layer's directory and the directories it may use besides itself.
using Layers = std::map<std::string, std::set<std::string>>;

// Turns each line such as "name: used used" into one map entry; for example "b: a c" gives b the
// set {a, c}. Blank lines, lines starting with # and lines without a colon are skipped. A file
// that cannot be opened gives an empty map, not an error, so callers have to check the size.
Layers read_layers(const fs::path& file)
{
    Layers layers;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        if (name == "hooks")
            continue;
        std::istringstream below(line.substr(colon + 1));
        // Indexing creates the entry even when nothing follows the colon, so a layer that uses no
        // other is still known as a layer.
        std::set<std::string>& uses = layers[name];
        for (std::string used; below >> used;)
            uses.insert(used);
    }
    return layers;
}

// What is wrong with a file of directory `layer` including `included` (the
// text between the quotes); empty when nothing is.
std::string include_fault(const Layers& layers, const std::string& layer, const std::string& included)
{
    size_t slash = included.find('/');
    if (slash == std::string::npos)
        return ""; // a file beside the including one
    std::string top = included.substr(0, slash);
    // Tested before the layer is looked up, so a directory missing from the map may still include
    // its own files.
    if (top == layer)
        return "";
    if (top == "." || top == "..")
        return "reaches out of its folder";
    auto found = layers.find(layer);
    if (found == layers.end())
        return "lies in " + layer + "/, which is no layer";
    // Uses are not followed from layer to layer: a directory is allowed only if this layer's own
    // line names it. The second lookup only picks the wording, a known layer in the wrong place or
    // a name that is no layer at all.
    if (found->second.count(top) == 0)
        return layers.count(top) ? top + "/ is above or beside " + layer + "/" : top + "/ is no layer below " + layer + "/";
    return "";
}

// The quoted includes of a source file, each with its line number.
std::vector<std::pair<int, std::string>> quoted_includes(const fs::path& file)
{
    std::vector<std::pair<int, std::string>> includes;
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before any line is skipped, so the numbers match an editor's, starting at 1.
        ++number;
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] != '#')
            continue;
        at = line.find_first_not_of(" \t", at + 1);
        // compare() clips at the end of the line, so a short directive such as "#if" is just
        // unequal.
        if (at == std::string::npos || line.compare(at, 7, "include") != 0)
            continue;
        size_t open = line.find('"', at + 7);
        // Without an opening quote, as in an include with angle brackets, close becomes npos too,
        // so the one test below covers both.
        size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos)
            includes.emplace_back(number, line.substr(open + 1, close - open - 1));
    }
    return includes;
}

bool is_source(const fs::path& file)
{
    // The endings keep their dot, as extension() returns it, and case matters. A file with any
    // other ending is not read.
    static const std::set<std::string> endings = {".cpp", ".h", ".inc", ".rc"};
    return endings.count(file.extension().string()) > 0;
}

const fs::path SOURCE_DIR = QV_SOURCE_DIR;

// Folders of the tree that hold no program code: they may use any layer.
const std::set<std::string> NOT_LAYERS = {"build", "tests", "bench", "examples", "docs", "scripts", "cmake"};

TEST(Layering, TheRuleJudgesIncludesByTheirLayers)
{
    const Layers layers = read_layers(SOURCE_DIR / "cmake" / "Layers.txt");
    struct Case {
        const char* layer;
        const char* included;
        bool allowed;
    };
    // Judged against the real Layers.txt, so a change to the layers there may need a change here.
    const Case cases[] = {
        {"core32", "core32/string.h", true},
        {"core32", "source_location.h", true},
        {"core32", "system/file.h", false},
        {"system", "console/prompts.h", false},
        {"console", "archive/file_entry.h", false},
        {"archive", "console/prompts.h", false},
        {"archive", "system/path_text.h", true},
        {"product", "archive/name_rules.h", true},
        {"product", "installer/install_state.h", false},
        {"product", "uninstaller/uninstall_product.h", false},
        {"uninstaller", "product/program_state.h", true},
        {"uninstaller", "installer/program_state.h", false},
        {"installer", "uninstaller/uninstall_product.h", true},
        {"tools", "archive/archive_header.h", true},
        {"tools", "installer/setup_archive.h", false},
        {"tools", "product/uninstall_lists.h", false},
        {"installer", "tools/manifest.h", false},
        {"installer", "tests/common/console_text.h", false},
        {"installer", "../core32/string.h", false},
        {"newcomer", "core32/string.h", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(include_fault(layers, c.layer, c.included).empty(), c.allowed) << c.layer << " -> " << c.included;
}

TEST(Layering, NoSourceFileIncludesAHigherLayer)
{
    const Layers layers = read_layers(SOURCE_DIR / "cmake" / "Layers.txt");
    // Stops here, since with an empty map nearly every include across directories would be
    // reported as a fault.
    ASSERT_GE(layers.size(), 8u) << "cmake/Layers.txt names too few layers";
    std::vector<std::string> faults;
    size_t files = 0;
    for (const fs::directory_entry& top : fs::directory_iterator(SOURCE_DIR)) {
        std::string layer = top.path().filename().string();
        // A build tree made inside the checkout holds no program code either.
        if (!top.is_directory() || layer[0] == '.' || NOT_LAYERS.count(layer) ||
            fs::exists(top.path() / "CMakeCache.txt"))
            continue;
        // Files in nested folders are judged by the top directory: archive/x/y.cpp counts as
        // archive.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
            if (!entry.is_regular_file() || !is_source(entry.path()))
                continue;
            ++files;
            std::string name = fs::relative(entry.path(), SOURCE_DIR).generic_string();
            for (const auto& [line, included] : quoted_includes(entry.path())) {
                std::string fault = include_fault(layers, layer, included);
                if (!fault.empty())
                    faults.push_back(name + ":" + std::to_string(line) + ": includes " + included + ": " + fault);
            }
        }
    }
    // Without this count, a walk that found no files would pass with no faults.
    EXPECT_GE(files, 100u) << "the tree was not found at " << SOURCE_DIR;
    std::string listed;
    for (const std::string& fault : faults)
        listed += fault + "\n";
    EXPECT_TRUE(faults.empty()) << listed;
}

TEST(Layering, IncludesAreFoundInEveryForm)
{
    // The process id keeps test processes running at the same time from sharing a file.
    fs::path file = fs::temp_directory_path() / ("qv_layering_" + std::to_string(::getpid()) + ".h");
    {
        // The inner block closes the stream, so that its text is on disk before it is read back.
        std::ofstream out(file);
        out << "#include \"core32/string.h\"\n"
               "  #  include \"installer/modes.h\" // indented\n"
               "#include <windows.h>\n"
               "// #include \"not/an/include.h\" in a comment line is not one\n"
               "#pragma once\n";
    }
    auto includes = quoted_includes(file);
    // Removed before the assertions, because a failing ASSERT_EQ returns at once and would leave
    // the file behind.
    fs::remove(file);
    ASSERT_EQ(includes.size(), 2u);
    // The outer parentheses are needed: the macro would otherwise split its arguments at the
    // commas inside the braces.
    EXPECT_EQ(includes[0], (std::pair<int, std::string>{1, "core32/string.h"}));
    EXPECT_EQ(includes[1], (std::pair<int, std::string>{2, "installer/modes.h"}));
}

} // namespace
