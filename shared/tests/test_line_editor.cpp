// The one-line editor of both name prompts, driven by key scripts in this
// process: the installer's slideset name field and the menu's tutorial
// name field edit alike and differ only in place and exit keys.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/snap.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "shared/line_editor.h"

namespace {

struct Prompt {
    const char* label;
    line_editor::Field field;
};
// The tests below pick these by index: 0 is the installer's, 1 the menu's. The values follow the
// order of the Field members, and the first entry leaves out the last one, so its
// `backspace_within_text` stays false.
const Prompt prompts[] = {
    {"installer's name prompt", {12, 42, 195, {keyboard::keys::f10, "\x1b", "\r"}}},
    {"menu's tutorial name", {27, 42, 431, {"\x1b", "\r"}, true}},
};

struct EditCase {
    const char* label;
    std::string start;  // the edit text at the start (printed by the caller)
    const char* keys;
    const char* exit_key;
    std::string text;   // the edit text at the exit
    int position;       // the cursor's place then
    std::string shown;  // what the field shows then, blanks at the end dropped
};

// Each row runs on both prompts, so it can hold only keys on which they agree; Backspace behind
// the text has a test of its own. In "Del empties a field of one" the cursor is at 1 after the "a"
// and stays there when the text is emptied. The "b" is then drawn in the second cell, although the
// text is just "b", and the cursor ends at 2.
const EditCase edit_cases[] = {
    {"typing", "", "ab{Enter}", "\r", "ab", 2, "ab"},
    {"Esc leaves with the text as typed", "", "ab{Esc}", "\x1b", "ab", 2, "ab"},
    {"nine characters: the ninth replaces the eighth", "", "abcdefghi{Enter}", "\r", "abcdefgi", 7, "abcdefgi"},
    {"Left and overwrite", "", "abc{Left}{Left}x{Enter}", "\r", "axc", 2, "axc"},
    {"Left stops at the first place", "", "a{Left}{Left}{Left}b{Enter}", "\r", "b", 1, "b"},
    {"Right over characters", "ABC", "{Right}{Right}x{Enter}", "\r", "ABx", 3, "ABx"},
    {"Right never past the last character", "ABC", "{Right}{Right}{Right}{Right}{Enter}", "\r", "ABC", 2, "ABC"},
    {"Right onto the first blank, no further", "AB      ", "{Right}{Right}{Right}{Right}{Enter}", "\r", "AB      ", 2,
     "AB"},
    {"Right only from a character of 33 to 127", "A BC", "{Right}{Right}{Right}{Enter}", "\r", "A BC", 1, "A BC"},
    {"Right stops on the last place", "ABCDEFGH", "{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}",
     "\r", "ABCDEFGH", 7, "ABCDEFGH"},
    {"Del under the cursor", "ABC", "{Right}{Del}{Enter}", "\r", "AC", 1, "AC"},
    {"Del after the last character does nothing", "", "ab{Del}{Enter}", "\r", "ab", 2, "ab"},
    {"Del empties a field of one and leaves the cursor", "", "a{Del}b{Enter}", "\r", "b", 2, " b"},
    {"Del on an empty field", "", "{Del}{Enter}", "\r", "", 0, ""},
    {"Backspace", "", "abc{Bksp}{Enter}", "\r", "ab", 2, "ab"},
    {"Backspace in the middle", "", "abc{Left}{Bksp}{Enter}", "\r", "ac", 1, "ac"},
    {"Backspace never empties a field of one", "", "a{Bksp}{Enter}", "\r", "a", 1, "a"},
    {"Backspace at the first place does nothing", "AB", "{Bksp}{Enter}", "\r", "AB", 0, "AB"},
    {"other keys do nothing", "", "a{F1}{Up}{Tab}{code 1}{Enter}", "\r", "a", 1, "a"},
    {"character 127 is typed", "", "{code 127}{Enter}", "\r", "\x7f", 1, "\u2302"},
};

class LineEditor : public ::testing::Test {
  protected:
    // The headless backend is chosen before anything draws, and the resets keep keys and screen
    // contents of an earlier test out of this one. Graphics mode is needed because the tests look
    // at single pixels of the cursor line.
    void SetUp() override {
        backend::use(backend::headless());
        timer::reset(0.0, 0.0);
        keyboard::reset();
        screen::reset();
        screen::select_graphics_mode();
        screen::set_colour(9);
    }
    void TearDown() override { keyboard::reset(); }

    static std::string field_cells(const line_editor::Field& field) {
        std::istringstream in(snap::screen_text());
        std::string line;
        // Reads one line for each row, counted from 1, so `line` ends up holding the field's own
        // row. The row test stands before the read, so no line beyond it is taken.
        for (int r = 1; r <= field.row && std::getline(in, line);) ++r;
        // One cell more than the field is taken, so that a character drawn past the eighth place
        // shows up in the comparison.
        std::string cells = line.substr(size_t(field.column - 1), line_editor::field_length + 1);
        while (!cells.empty() && cells.back() == ' ') cells.pop_back();
        return cells;
    }
};

TEST_F(LineEditor, KeysOfBothNamePrompts) {
    for (const Prompt& prompt : prompts) {
        for (const EditCase& c : edit_cases) {
            SCOPED_TRACE(std::string(prompt.label) + ": " + c.label);
            screen::clear();
            // The editor expects its starting text to be on the screen already, so the test prints
            // it as a caller would.
            screen::print_at(prompt.field.row, prompt.field.column, c.start);
            std::string error;
            ASSERT_TRUE(keyboard::load_script(c.keys, error)) << error;
            line_editor::Result result = line_editor::edit(prompt.field, c.start);
            EXPECT_EQ(result.key, c.exit_key);
            EXPECT_EQ(result.text, c.text);
            EXPECT_EQ(result.position, c.position);
            // The cursor stays until the caller erases it.
            const int cx = line_editor::cursor_x(prompt.field, result.position);
            // Four pixels in is the middle of the eight-pixel cell, well inside the cursor line.
            EXPECT_EQ(vga::pixel(cx + 4, prompt.field.cursor_y), 15);
            line_editor::erase_cursor(prompt.field, result);
            // The range covers the cell and two pixels on either side, so an erase that leaves an
            // end of the line standing is noticed.
            for (int x = cx - 2; x <= cx + 9; ++x) EXPECT_EQ(vga::pixel(x, prompt.field.cursor_y), 0) << x;
            // Compared after the erase, which must leave the characters of the field alone.
            EXPECT_EQ(field_cells(prompt.field), c.shown);
        }
    }
}

// Both prompts get the same script. The installer's edit ends at F10 and leaves the Enter unread;
// the menu's edit passes over F10 as an ordinary unknown key, keeps the "a" and ends at Enter.
TEST_F(LineEditor, OnlyTheInstallersPromptLeavesOnF10) {
    std::string error;
    ASSERT_TRUE(keyboard::load_script("a{F10}{Enter}", error)) << error;
    EXPECT_EQ(line_editor::edit(prompts[0].field, "").key, keyboard::keys::f10);
    keyboard::read_key();  // the Enter left over
    ASSERT_TRUE(keyboard::load_script("a{F10}{Enter}", error)) << error;
    line_editor::Result menu = line_editor::edit(prompts[1].field, "");
    EXPECT_EQ(menu.key, "\r");
    EXPECT_EQ(menu.text, "a");
}

// Del on a field of one leaves the cursor one place behind the text; the
// menu's Backspace then does nothing, the installer's steps back.
TEST_F(LineEditor, BackspaceBehindTheTextOnlyInTheInstallersPrompt) {
    const struct {
        const Prompt& prompt;
        std::string text;
        int position;
    } cases[] = {{prompts[0], "xy", 2}, {prompts[1], "xy", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt.label);
        screen::clear();
        std::string error;
        ASSERT_TRUE(keyboard::load_script("a{Del}xy{Bksp}{Enter}", error)) << error;
        line_editor::Result result = line_editor::edit(c.prompt.field, "");
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.position, c.position);
    }
}

TEST_F(LineEditor, TheCursorLineIsUnderTheCharacterBeingEdited) {
    for (const Prompt& prompt : prompts) {
        SCOPED_TRACE(prompt.label);
        // Both fields begin in column 42, which gives (42 - 1) * 8 = 328; the eighth place lies 7
        // * 8 pixels further on, at 384.
        EXPECT_EQ(line_editor::cursor_x(prompt.field, 0), 328);
        EXPECT_EQ(line_editor::cursor_x(prompt.field, 7), 384);
    }
}

}  // namespace
