// The type-ahead buffer and how the key script feeds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/key_script.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/snap.h"
#include "platform/timer.h"
#include "platform/trace.h"
#include "testing/run_program.h"

namespace {

// The back end, the clock and the keyboard are program-wide state, so each test sets all three
// afresh; a key or script left over from one test would otherwise be read by the next.
class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        backend::use(backend::headless());
        timer::reset();
        keyboard::reset();
    }
    // ASSERT_TRUE returns from this helper only, so after a script that does not parse the test is
    // marked as failed but its body still runs on.
    void script(const std::string& text) {
        std::string error;
        ASSERT_TRUE(keyboard::load_script(text, error)) << error;
    }
};

TEST_F(Keyboard, BufferHoldsFifteenKeysInTheOrderTyped) {
    // Fills the buffer with a to o, so the z after them is the sixteenth key and the first one
    // refused.
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard::post_key(std::string(1, static_cast<char>('a' + i))));
    EXPECT_FALSE(keyboard::post_key("z"));  // full: the BIOS drops it
    EXPECT_EQ(keyboard::keys_waiting(), 15);
    EXPECT_EQ(keyboard::read_key(), "a");
    EXPECT_EQ(keyboard::read_key(), "b");
}

// A key held down at a full buffer drops a key at every repeat: the bell
// sounds once for the burst and the program's clock does not move.
TEST_F(Keyboard, AFullBufferRingsOnceABurstAndTakesNoProgramTime) {
    const std::filesystem::path log = testing_support::scratch_dir("keyboard") / "trace.log";
    trace::open(log.c_str());
    for (int i = 0; i < 15; ++i) keyboard::post_key("a");
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(keyboard::post_key(keyboard::keys::down));
    EXPECT_EQ(timer::now(), 0.0);
    // Taking one of the fifteen keys ends the first burst. The b fills the one free place, and the
    // three c keys refused after it make the second burst, hence two bells in all.
    keyboard::read_key();
    EXPECT_TRUE(keyboard::post_key("b"));  // room again: the next burst rings again
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(keyboard::post_key("c"));
    // The trace is taken off the log before the file is read back and its lines are counted.
    trace::open(nullptr);
    const std::string traced = testing_support::read_file(log);
    EXPECT_EQ(testing_support::count_of(traced, "bell buffer-full"), 2);
    EXPECT_EQ(testing_support::count_of(traced, "beep"), 0);
    EXPECT_EQ(timer::now(), 0.0);
}

TEST_F(Keyboard, FlushDiscardsAtMostNTypedAheadKeysAndAsksTheScriptForNone) {
    script("x");
    keyboard::post_key("1");
    keyboard::post_key("2");
    keyboard::post_key("3");
    // Two of the three typed keys go, oldest first, which leaves the 3 in front of the script's x.
    keyboard::flush_keys(2);
    EXPECT_EQ(keyboard::read_key(), "3");
    keyboard::flush_keys(5);  // the buffer is empty: flushing takes no script key
    EXPECT_EQ(keyboard::read_key(), "x");
}

TEST_F(Keyboard, ScriptKeyComesAtTheNextWaitAndStaysForTheRead) {
    script("a{Enter}{F10}");
    // Loading a script puts nothing into the buffer; its keys are fetched only when the program
    // waits or reads.
    EXPECT_EQ(keyboard::keys_waiting(), 0);
    EXPECT_TRUE(keyboard::wait_for_key(5));
    EXPECT_DOUBLE_EQ(timer::now(), 0.0);  // the key ended the wait at once
    EXPECT_EQ(keyboard::read_key(), "a");
    EXPECT_EQ(keyboard::read_key(), "\r");
    EXPECT_EQ(keyboard::read_key(), keyboard::keys::f10);
}

TEST_F(Keyboard, PauseIsEndedByAKeyAndUsesItUp) {
    script("ab{wait 9}c");
    // The pause swallows the a, unlike wait_for_key, which would leave it for the next read.
    EXPECT_TRUE(keyboard::pause(5));
    EXPECT_EQ(keyboard::read_key(), "b");
    EXPECT_FALSE(keyboard::pause(2));  // "c" is not due: the pause runs its time
    EXPECT_DOUBLE_EQ(timer::now(), 2.0);
    // A read has no time limit, so it lets the rest of the nine seconds pass to reach the c.
    EXPECT_EQ(keyboard::read_key(), "c");
}

TEST_F(Keyboard, WaitTokenLetsProgramTimePassBeforeTheNextKey) {
    script("{wait 3}k");
    EXPECT_FALSE(keyboard::wait_for_key(1));  // times out: the key is not due
    EXPECT_DOUBLE_EQ(timer::now(), 1.0);
    // One of the three seconds went by in the wait that timed out, so two are left and the clock
    // stops at 3, not at 4.
    EXPECT_TRUE(keyboard::wait_for_key(5));  // comes 3 s after the wait began
    EXPECT_DOUBLE_EQ(timer::now(), 3.0);
    EXPECT_EQ(keyboard::read_key(), "k");
}

TEST_F(Keyboard, WaitTokenHoldsBackTheSnapsAfterItToo) {
    const std::string dir = testing_support::scratch_dir("keyboard");
    snap::set_directory(dir);
    script("{wait 2}{snap later}x");
    // Only one of the two seconds has passed, so the script has not got as far as the snap.
    EXPECT_FALSE(keyboard::wait_for_key(1));
    EXPECT_FALSE(std::filesystem::exists(dir + "/later.txt"));
    EXPECT_TRUE(keyboard::wait_for_key(5));
    EXPECT_DOUBLE_EQ(timer::now(), 2.0);
    // Script items are taken in order, so the snap is written on the way to the x that ends the
    // wait.
    EXPECT_TRUE(std::filesystem::exists(dir + "/later.txt"));
}

TEST_F(Keyboard, WaitAtTheEndOfTheScriptRunsBeforeTheScriptCountsAsUsedUp) {
    // Running out of script writes a snap of its own, so it is sent to the scratch directory.
    snap::set_directory(testing_support::scratch_dir("keyboard").c_str());
    script("{wait 4}");
    // EXPECT_EXIT runs its block in a child process. The script and clock of this process stay
    // untouched, which is why the timed wait below still finds all four seconds ahead of it. Code
    // 10 or 11 would mean that the read came back.
    EXPECT_EXIT(
        {
            keyboard::read_key();
            std::exit(timer::now() == 4.0 ? 10 : 11);  // not reached: the script is used up
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(keyboard::wait_for_key(1));
    EXPECT_DOUBLE_EQ(timer::now(), 1.0);
}

TEST_F(Keyboard, ReadWithoutWaitingTakesADueKeyHoweverFarOff) {
    script("{wait 10}q");
    // With no limit on the read, the whole ten seconds pass on the program's clock within this one
    // call.
    EXPECT_EQ(keyboard::read_key(), "q");
    EXPECT_DOUBLE_EQ(timer::now(), 10.0);
}

TEST_F(Keyboard, TimedWaitRunsItsFullTimeWhenTheScriptIsUsedUp) {
    script("");
    // A wait with a limit can end without a key, so a used-up script makes it return false where
    // an untimed wait would end the program.
    EXPECT_FALSE(keyboard::wait_for_key(2.5));
    EXPECT_DOUBLE_EQ(timer::now(), 2.5);
}

TEST_F(Keyboard, AheadFillsTheBufferAtOnceSoAFlushLosesIt) {
    script("{ahead ab{Esc}}c");
    // The first read puts a, b and Esc into the buffer together and takes the a, which leaves two.
    EXPECT_EQ(keyboard::read_key(), "a");
    EXPECT_EQ(keyboard::keys_waiting(), 2);
    // Asking for more than the buffer holds empties it and goes no further; the c is still in the
    // script and survives.
    keyboard::flush_keys(20);
    EXPECT_EQ(keyboard::read_key(), "c");
}

TEST_F(Keyboard, UntimedWaitWithTheScriptUsedUpEndsWithExitCode3) {
    snap::set_directory(testing_support::scratch_dir("keyboard").c_str());
    script("a");
    EXPECT_EQ(keyboard::read_key(), "a");
    EXPECT_EXIT(keyboard::read_key(), ::testing::ExitedWithCode(3), "");
    // Zero means no limit, so this wait ends the program just as the read does.
    EXPECT_EXIT(keyboard::wait_for_key(0), ::testing::ExitedWithCode(3), "");
}

TEST_F(Keyboard, RemainderCarriesTypedAheadKeysAndTheRestOfTheScript) {
    script("x{wait 2}y{snap s}");
    keyboard::post_key("p");
    keyboard::post_key("{");
    EXPECT_EQ(keyboard::script_remainder(), "x{wait 2}y{snap s}");
    // A typed brace is written doubled, so that it parses back as a key and not as the start of a
    // token.
    EXPECT_EQ(keyboard::typed_ahead(), "p{{");
    // Keys in the buffer are read before the script's, so p and the brace come ahead of the x.
    EXPECT_EQ(keyboard::read_key(), "p");
    EXPECT_EQ(keyboard::read_key(), "{");
    EXPECT_EQ(keyboard::read_key(), "x");
    EXPECT_FALSE(keyboard::wait_for_key(0.5));  // half of the wait is gone
    EXPECT_EQ(keyboard::script_remainder(), "{wait 1.5}y{snap s}");
    // 0.5 and 0.7 make 1.2 of the 2 seconds. The remainder is compared as text, so a rounding tail
    // such as 0.8000000001 would fail here.
    EXPECT_FALSE(keyboard::wait_for_key(0.7));  // 0.8 left, whatever the rounding of the clock
    EXPECT_EQ(keyboard::script_remainder(), "{wait 0.8}y{snap s}");
}

TEST_F(Keyboard, RemainderIsTheRestOfTheScriptAsItWasWritten) {
    // Characters beyond ASCII and {ahead} stay as they were typed in.
    script("\xC3\xA9{ahead \xC3\xA9{Enter}}\xC3\xA9{wait 1}\xC3\xA9");
    EXPECT_EQ(keyboard::read_key(), "\x82");
    // The read gave one code page byte, yet the remainder keeps the two UTF-8 bytes of the
    // script's own text.
    EXPECT_EQ(keyboard::script_remainder(), "{ahead \xC3\xA9{Enter}}\xC3\xA9{wait 1}\xC3\xA9");
    // The buffer is empty here, and the flush must not pull the {ahead} out of the script to
    // discard it.
    keyboard::flush_keys(15);
    EXPECT_EQ(keyboard::read_key(), "\x82");  // the ahead went into the buffer
    // Drops the Enter that the {ahead} left in the buffer, so the next read comes from the script.
    keyboard::flush_keys(15);
    EXPECT_EQ(keyboard::read_key(), "\x82");
    EXPECT_EQ(keyboard::script_remainder(), "{wait 1}\xC3\xA9");
}

// A keyboard that is there but types nothing, as a window whose user
// does not press a key.
int idle_pumps = 0;
// The entries are given by position and must keep the order of Backend's members. The lambdas
// capture nothing, so the pump count has to live at namespace scope.
const backend::Backend idle_keyboard{
    "idle", true,  [] { return true; }, [] {}, [](double) { ++idle_pumps; }, [] {}, [] { return std::string(); },
    [] {},  [] {},
};

TEST_F(Keyboard, AtPaceZeroATimedWaitOnTheRealKeyboardTakesNoTime) {
    timer::reset(0.0, 0.0);
    backend::use(idle_keyboard);
    script("");
    idle_pumps = 0;
    EXPECT_FALSE(keyboard::wait_for_key(2));
    // The two seconds still pass for the program; at pace zero they only cost no real time, which
    // the small pump count below bears out.
    EXPECT_DOUBLE_EQ(timer::now(), 2.0);
    EXPECT_LE(idle_pumps, 2);
    backend::use(backend::headless());
}

// A window that is closed while the program draws: the close comes in
// through the back end while the screen is presented.
const backend::Backend closing_window{
    "closing",     true,  [] { return true; },          [] { keyboard::request_end(0); },
    [](double) {}, [] {}, [] { return std::string(); }, [] {},
    [] {},
};

TEST_F(Keyboard, AnEndAskedForWhileTheProgramWorksComesAtItsNextWait) {
    struct Case {
        const char* label;
        void (*wait)();
    };
    for (Case c : {Case{"read", [] { keyboard::read_key(); }}, Case{"timed wait", [] { keyboard::wait_for_key(5); }},
                   Case{"key wait", [] { keyboard::get_key(); }}}) {
        // The text on stderr shows that the close did not end the program in the middle of its
        // drawing. Code 0 is the one handed to request_end, while 7 would mean that the wait came
        // back.
        EXPECT_EXIT(
            {
                script("abc");
                keyboard::post_key("z");  // keys waiting do not hold the end back
                timer::reset(0.0, 0.0);
                backend::use(closing_window);
                timer::advance(0.5);  // drawing: the screen is presented, the close comes in
                backend::use(backend::headless());
                std::fprintf(stderr, "went on drawing\n");
                c.wait();
                std::exit(7);
            },
            ::testing::ExitedWithCode(0), "went on drawing")
            << c.label;
    }
    // Each request was made in a child process, so none is pending here.
    EXPECT_FALSE(keyboard::end_requested());
}

TEST_F(Keyboard, AnEndAskedForTakesTheProgramsStepsFirstEachOnce) {
    // The pattern is anchored at both ends, so a step that is left out, repeated or run out of
    // turn fails the test.
    EXPECT_EXIT(
        {
            script("");
            programs::when_run_ends([] {
                std::fprintf(stderr, "saved ");
                keyboard::get_key();  // a wait inside ends it there, the other step still taken
            });
            programs::when_run_ends([] { std::fprintf(stderr, "reset "); });
            keyboard::request_end(0);
            keyboard::get_key();
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "^saved reset $");
}

struct ParseCase {
    const char* script;
    std::vector<keyboard::Key> keys;  // the keys it types, in order
};

TEST(KeyScript, TokensStandForTheirKeys) {
    using keyboard::Key;
    // A key without a character is a zero byte with a scan code, so {F2} is 0 and 60. Every script
    // here is spelled as to_text writes it, since the text must come back unchanged.
    const ParseCase cases[] = {
        {"ab", {"a", "b"}},
        {"{Enter}{Esc}{Tab}{Bksp}", {"\r", "\x1b", "\t", "\b"}},
        {"{Up}{Down}{Left}{Right}",
         {keyboard::keys::up, keyboard::keys::down, keyboard::keys::left, keyboard::keys::right}},
        {"{PgUp}{PgDn}{Home}{End}{Ins}{Del}",
         {keyboard::keys::page_up, keyboard::keys::page_down, keyboard::keys::home, keyboard::keys::end,
          keyboard::keys::insert, keyboard::keys::del}},
        {"{F1}{F10}{F11}{F12}", {keyboard::keys::f1, keyboard::keys::f10, keyboard::keys::f11, keyboard::keys::f12}},
        {"{F2}{F5}{F9}", {keyboard::Key{'\0', 60}, keyboard::Key{'\0', 63}, keyboard::Key{'\0', 67}}},
        {"{Up}{Home}{Del}", {keyboard::Key{'\0', 72}, keyboard::Key{'\0', 71}, keyboard::Key{'\0', 83}}},
        {"{{x}}", {"{", "x", "}"}},
        {"a b", {"a", " ", "b"}},
        {"{scan 94}{code 1}", {keyboard::Key{'\0', 94}, "\x01"}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto items = key_script::parse(c.script, error);
        ASSERT_TRUE(items) << c.script << ": " << error;
        std::vector<Key> keys;
        for (const auto& item : *items) keys.push_back(item.key);
        EXPECT_EQ(keys, c.keys) << c.script;
        EXPECT_EQ(key_script::to_text(*items), c.script);
    }
}

TEST(KeyScript, BracesAfterATokenAndCharactersBeyondAscii) {
    using keyboard::Key;
    // In the first script the first closing brace ends the token and the other two stand for one
    // typed brace.
    const ParseCase cases[] = {
        {"{Enter}}}", {"\r", "}"}},  // }} after a token is a brace typed
        {"{{{Esc}}}", {"{", "\x1b", "}"}},
        {"{ahead a}}}", {"a", "}"}},             // inside {ahead} too
        {"\xC3\xA9\xC3\x87", {"\x82", "\x80"}},  // UTF-8 as the PC's code page 437
        {"\xE2\x96\x92", {"\xB1"}},
        {"\x82", {"\x82"}},  // no UTF-8: the byte itself
    };
    for (const auto& c : cases) {
        std::string error;
        auto items = key_script::parse(c.script, error);
        ASSERT_TRUE(items) << c.script << ": " << error;
        std::vector<Key> keys;
        for (const auto& item : *items) {
            // An {ahead} item holds a list of keys instead of a single one, so its keys are
            // spliced in where it stands.
            if (item.kind == key_script::Kind::ahead)
                keys.insert(keys.end(), item.keys.begin(), item.keys.end());
            else
                keys.push_back(item.key);
        }
        EXPECT_EQ(keys, c.keys) << c.script;
    }
}

TEST(KeyScript, CommandsParseAndRoundTrip) {
    std::string error;
    // Near the end of the {ahead}, the doubled brace is a typed key and the single one after it
    // closes the token.
    auto items = key_script::parse("{wait 0.5}{snap menu}{ahead 1{Enter}{{}{PrtSc}", error);
    ASSERT_TRUE(items) << error;
    ASSERT_EQ(items->size(), 4u);
    EXPECT_EQ((*items)[0].kind, key_script::Kind::wait);
    EXPECT_DOUBLE_EQ((*items)[0].seconds, 0.5);
    EXPECT_EQ((*items)[1].name, "menu");
    EXPECT_EQ((*items)[2].keys, (std::vector<keyboard::Key>{"1", "\r", "{"}));
    EXPECT_EQ((*items)[3].kind, key_script::Kind::print_screen);
    EXPECT_EQ(key_script::to_text(*items), "{wait 0.5}{snap menu}{ahead 1{Enter}{{}{PrtSc}");
}

TEST(KeyScript, AWaitOfUpToADayIsTaken) {
    std::string error;
    // Both ends of the range are allowed: 86400 is 24 times 3600 seconds, and 86401 is refused in
    // the test below.
    auto items = key_script::parse("{wait 86400}{wait 0}", error);
    ASSERT_TRUE(items) << error;
    EXPECT_DOUBLE_EQ((*items)[0].seconds, 86400);
}

TEST(KeyScript, MalformedScriptsAreRefusedWithAReason) {
    // The number cases fail in different ways: 1e999 is too large for a double, 1e27 is finite but
    // out of range, and nan compares false with both limits. The last script is valid UTF-8 for
    // the euro sign, which code page 437 does not have.
    for (const char* bad :
         {"{Bogus}", "{wait}", "{wait x}", "{wait -1}", "{snap}", "{Enter", "a}b", "{ahead {snap x}}", "{snap ../x}",
          "{wait inf}", "{wait 1e999}", "{wait nan}", "{wait 1e27}", "{wait 86401}", "\xE2\x82\xAC"}) {
        std::string error;
        EXPECT_FALSE(key_script::parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
