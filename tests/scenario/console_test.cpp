// The console prompts and the pager, driven key by key through a terminal: the
// Y/N question, the line editor's exact redraws and the pager's screens.
#include "wine_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using scenario::WineProcess;
using namespace std::chrono_literals;

namespace {

const std::string PROBE = QV_CONSOLE_PROBE;

// Key presses as a terminal sends them; the console turns them into key codes.
const std::string ENTER = "\r";
const std::string ESCAPE = "\x1b\x1b";
const std::string BACKSPACE = "\x7f";
const std::string LEFT = "\x1b[D";
const std::string RIGHT = "\x1b[C";
const std::string HOME = "\x1b[H";
const std::string END = "\x1b[F";
const std::string INSERT = "\x1b[2~";
const std::string DELETE = "\x1b[3~";

// ---------------------------------------------------------------- Y/N question

const std::string QUESTION = "Continue? (Y/N) ";

TEST(YesNoQuestion, OnlyYAndNInEitherCaseAnswerAndNothingElseIsEchoed)
{
    struct Answer {
        std::vector<std::string> ignored; // keys sent first, one at a time
        std::string key;
        std::string shown;
    };
    const std::vector<Answer> answers = {
        {{}, "y", "Yes"},
        {{}, "N", "No"},
        {{ENTER, ESCAPE, "5", LEFT, "q", "\t"}, "Y", "Yes"},
        {{}, "n", "No"},
    };
    WineProcess probe(PROBE, {"ask", std::to_string(answers.size())});
    std::string expected = "ready\r\n";
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.key);
        ASSERT_TRUE(probe.wait_for(QUESTION)) << probe.output();
        expected += QUESTION;
        for (const std::string& key : answer.ignored)
            probe.reply(key);
        if (!answer.ignored.empty()) {
            EXPECT_TRUE(probe.still_running_after(500ms));
            EXPECT_EQ(probe.output(), expected) << "an ignored key was echoed or answered";
        }
        probe.reply(answer.key);
        std::string result = answer.shown + "\r\n[answer " + (answer.shown == "Yes" ? "1" : "0") + "]\r\n";
        ASSERT_TRUE(probe.wait_for(result)) << probe.output();
        expected += result;
    }
    EXPECT_EQ(probe.wait_exit(), 0);
    EXPECT_EQ(probe.output(), expected);
}

TEST(YesNoQuestion, KeysTypedBeforeTheQuestionDoNotAnswerIt)
{
    // The probe pauses two seconds between "ready" and the question.
    WineProcess probe(PROBE, {"ask", "1", "2000"});
    ASSERT_TRUE(probe.wait_for("ready\r\n")) << probe.output();
    probe.send_keys("y");
    ASSERT_TRUE(probe.wait_for(QUESTION)) << probe.output();
    EXPECT_TRUE(probe.still_running_after(1000ms)) << probe.output();
    probe.reply("n");
    EXPECT_EQ(probe.wait_exit(), 0);
    EXPECT_EQ(probe.output(), "ready\r\n" + QUESTION + "No\r\n[answer 0]\r\n");
}

// ---------------------------------------------------------------- line editor

constexpr int WIDTH = 79;

// One redraw: the text padded to 79 columns, then backspaces to the cursor.
std::string redraw(const std::string& text, int cursor)
{
    std::string line = text;
    if (line.size() < WIDTH)
        line.append(WIDTH - line.size(), ' ');
    return "\r" + line + std::string(WIDTH - cursor, '\b');
}

// A key (none for the redraw that opens a call) and the line it leaves.
struct EditStep {
    std::string keys;
    std::string shown;
    int cursor;
};

// One edit_line call: its keys, the key that ends it and the probe's report.
struct EditCall {
    std::vector<EditStep> steps;
    std::string end_key;
    std::string result;
};

// Runs the probe's edit_line calls on one String that starts as initial, sends
// each key only after the redraw of the previous one and checks every redraw.
void run_edit(const std::string& initial, const std::vector<EditCall>& calls)
{
    WineProcess probe(PROBE, {"edit", initial, std::to_string(calls.size())});
    std::string expected;
    for (size_t call = 0; call < calls.size(); call++) {
        SCOPED_TRACE("call " + std::to_string(call + 1));
        for (const EditStep& step : calls[call].steps) {
            SCOPED_TRACE("after key \"" + step.keys + "\"");
            if (!step.keys.empty())
                probe.send_keys(step.keys);
            std::string line = redraw(step.shown, step.cursor);
            ASSERT_TRUE(probe.wait_for(line)) << probe.output();
            expected += line;
        }
        probe.send_keys(calls[call].end_key);
        std::string result = "\r\n" + calls[call].result + "\r\n";
        ASSERT_TRUE(probe.wait_for(result)) << probe.output();
        expected += result;
    }
    EXPECT_EQ(probe.wait_exit(), 0);
    EXPECT_EQ(probe.output(), expected);
}

TEST(LineEditor, ALongTextIsCutTo79AndAFullLineTakesNoMoreCharacters)
{
    std::string initial;
    for (int i = 0; i < 100; i++)
        initial += static_cast<char>('a' + i % 26);
    const std::string cut = initial.substr(0, WIDTH);
    std::string overwritten = cut;
    overwritten[78] = 'Z';
    run_edit(initial, {{{
                            {"", cut, 79},
                            {"x", cut, 79},    // at column 79 typing is ignored
                            {LEFT, cut, 78},
                            {"y", cut, 78},    // 79 characters: insert mode takes no more
                            {INSERT, cut, 78}, // overwrite mode replaces
                            {"Z", overwritten, 79},
                        },
                        ENTER,
                        "[edit 1 insert 0 \"" + overwritten + "\"]"}});
}

TEST(LineEditor, DeleteBackspaceAndCursorKeysAtTheEdges)
{
    run_edit("abcd", {{{
                           {"", "abcd", 4},
                           {DELETE, "abcd", 4}, // nothing to delete at the end
                           {RIGHT, "abcd", 4},  // nor further right
                           {LEFT, "abcd", 3},
                           {LEFT, "abcd", 2},
                           {DELETE, "abd", 2}, // the cursor stays on d
                           {"c", "abcd", 3},
                           {HOME, "abcd", 0},
                           {BACKSPACE, "abcd", 0}, // nothing left of 0
                           {LEFT, "abcd", 0},
                           {"\t", "abcd", 0}, // control codes are ignored
                           {"x", "xabcd", 1},
                           {END, "xabcd", 5},
                           {BACKSPACE, "xabc", 4},
                           {HOME, "xabc", 0},
                           {RIGHT, "xabc", 1},
                           {BACKSPACE, "abc", 0},
                       },
                       ENTER,
                       "[edit 1 insert 1 \"abc\"]"}});
}

TEST(LineEditor, InsertModeCarriesOverAndEscapeKeepsTheText)
{
    run_edit("abc", {
                        {{
                             {"", "abc", 3},
                             {HOME, "abc", 0},
                             {INSERT, "abc", 0},
                             {"X", "Xbc", 1},
                         },
                         ENTER,
                         "[edit 1 insert 0 \"Xbc\"]"},
                        // Still overwriting; edits made before Escape are dropped.
                        {{
                             {"", "Xbc", 3},
                             {HOME, "Xbc", 0},
                             {"Y", "Ybc", 1},
                             {INSERT, "Ybc", 1},
                             {"Z", "YZbc", 2},
                         },
                         ESCAPE,
                         "[edit 0 insert 1 \"Xbc\"]"},
                        {{
                             {"", "Xbc", 3},
                             {BACKSPACE, "Xb", 2},
                             {BACKSPACE, "X", 1},
                             {BACKSPACE, "", 0},
                         },
                         ENTER,
                         "[edit 1 insert 1 \"\"]"},
                        // An empty text and Enter at once.
                        {{{"", "", 0}}, ENTER, "[edit 1 insert 1 \"\"]"},
                    });
}

// ---------------------------------------------------------------- pager

const std::string PROMPT = "-- More --  (any key: next page, Esc: stop)";
const std::string ERASE = "\r" + std::string(PROMPT.size(), ' ') + "\r";

// A file for the probe to page, removed again at the end of the test.
class TextFile {
public:
    explicit TextFile(const std::string& content)
    {
        char pattern[] = "/tmp/qv-pager-XXXXXX";
        int fd = mkstemp(pattern);
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TextFile() { std::remove(path_.c_str()); }
    std::string windows_path() const { return "Z:" + path_; }

private:
    std::string path_;
};

std::string numbered_lines(int from, int to, const std::string& end = "\n")
{
    std::string text;
    for (int i = from; i <= to; i++)
        text += "line " + std::to_string(i) + end;
    return text;
}

std::string console_lines(int from, int to) { return numbered_lines(from, to, "\r\n"); }

TEST(Pager, ShowsTwentyFourLinesWhenTheConsoleGivesNoHeight)
{
    TextFile file(numbered_lines(1, 30));
    WineProcess probe(PROBE, {"page", file.windows_path()});
    ASSERT_TRUE(probe.wait_for(PROMPT)) << probe.output();
    EXPECT_TRUE(probe.still_running_after(500ms)) << "the pager did not wait for a key";
    EXPECT_EQ(probe.output(), console_lines(1, 24) + PROMPT);
    probe.reply(" ");
    EXPECT_EQ(probe.wait_exit(), 0);
    EXPECT_EQ(probe.output(), console_lines(1, 24) + PROMPT + ERASE + console_lines(25, 30) + "[page shown]\r\n");
}

TEST(Pager, ScreensKeysAndTheEnd)
{
    struct Case {
        const char* name;
        std::string content;
        int rows, columns;
        std::vector<std::string> screens; // what each screen shows, as printed
        std::vector<std::string> keys;    // the key after each screen but the last
        std::string result;
    };
    const std::string wide(30, 'w');    // two rows at 20 columns
    const std::string tall(35, 't');    // four rows at 10 columns
    const std::vector<Case> cases = {
        {"Escape stops", numbered_lines(1, 10), 4, 80, {console_lines(1, 4)}, {ESCAPE}, "[page stopped]"},
        {"a two-code key turns one page",
         numbered_lines(1, 10),
         4,
         80,
         {console_lines(1, 4), console_lines(5, 8), console_lines(9, 10)},
         {RIGHT, "x"},
         "[page end]"},
        {"exactly a screenful needs no key", numbered_lines(1, 4), 4, 80, {console_lines(1, 4)}, {}, "[page end]"},
        {"wrapped lines take their rows",
         "a\n" + wide + "\nb\nc\n",
         4,
         20,
         {"a\r\n" + wide + "\r\nb\r\n", "c\r\n"},
         {ENTER},
         "[page end]"},
        {"a line taller than a screen has one of its own",
         "a\n" + tall + "\nb",
         2,
         10,
         {"a\r\n", tall + "\r\n", "b\r\n"},
         {"1", "2"},
         "[page end]"},
        {"CR LF ends and an empty line", "one\r\n\r\nthree\r\n", 2, 80, {"one\r\n\r\n", "three\r\n"}, {"k"}, "[page end]"},
        {"an empty file", "", 4, 80, {""}, {}, "[page end]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFile file(c.content);
        WineProcess probe(PROBE,
                          {"page", file.windows_path(), std::to_string(c.rows), std::to_string(c.columns)});
        std::string expected;
        for (size_t i = 0; i < c.keys.size(); i++) {
            expected += c.screens[i] + PROMPT;
            ASSERT_TRUE(probe.wait_for(PROMPT)) << probe.output();
            EXPECT_EQ(probe.output(), expected);
            probe.reply(c.keys[i]);
            expected += ERASE;
        }
        if (c.screens.size() > c.keys.size())
            expected += c.screens.back();
        expected += c.result + "\r\n";
        EXPECT_EQ(probe.wait_exit(), 0);
        EXPECT_EQ(probe.output(), expected);
    }
}

TEST(Pager, AFileThatCannotBeReadShowsNothing)
{
    int exit_code = -1;
    std::string output = scenario::run_to_end(PROBE, {"page", "Z:/tmp/qv-no-such-dir/none.txt"}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(output, "[page unreadable]\r\n");
}

TEST(Pager, WithOutputOnAPipeTheDefaultSizeApplies)
{
    int exit_code = -1;
    std::string output = scenario::run_to_end(PROBE, {"page-size"}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(output, "[rows 24 columns 80]\r\n");
}

// ---------------------------------------------------------------- console window

TEST(ConsoleWindow, TheWindowIsAskedOfTheSystemAndTheTitleLeftAlone)
{
    int exit_code = -1;
    std::string output = scenario::run_to_end(PROBE, {"find-window"}, &exit_code);
    EXPECT_EQ(exit_code, 0);
    // The console of a run through a pseudo-terminal has a window under Wine too.
    EXPECT_EQ(output, "[window found title \"probe title\" was \"probe title\"]\r\n");
}

} // namespace
