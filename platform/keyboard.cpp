#include "platform/keyboard.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <optional>

#include "platform/backend.h"
#include "platform/key_script.h"
#include "platform/program_end.h"
#include "platform/snap.h"
#include "platform/timer.h"
#include "platform/trace.h"

namespace keyboard {
namespace {

constexpr size_t buffer_size = 15;  // the BIOS type-ahead buffer
constexpr double never = -std::numeric_limits<double>::infinity();

struct KeyboardState {
    std::deque<Key> buffer;
    std::deque<key_script::Item> script;
    std::string script_text;         // as written: its rest goes to the next program
    double next_key_due = never;     // set by {wait S}
    std::optional<int> end_code;     // an end asked for, carried out at the next wait
    bool full_bell_sounded = false;  // for the keys dropped since the last one taken
};
KeyboardState state;

// What a program is doing when it asks for keys.
enum class Waiting { poll, timed, untimed };

// Runs the script items that take no program time ({snap}, {ahead},
// {PrtSc}, and the start of a {wait}); stops at the next key to type, at a
// {wait} that has not run out (it holds back everything after it), or as
// soon as keys are in the buffer.
void run_instant_items() {
    while (!state.script.empty() && state.buffer.empty() && state.next_key_due <= timer::now()) {
        key_script::Item& item = state.script.front();
        switch (item.kind) {
            case key_script::Kind::key: return;
            case key_script::Kind::snap: snap::write(item.name); break;
            case key_script::Kind::print_screen: snap::screenshot(); break;
            case key_script::Kind::wait: state.next_key_due = timer::now() + item.seconds; break;
            case key_script::Kind::ahead:
                for (const auto& key : item.keys) post_key(key);
                break;
        }
        state.script.pop_front();
    }
}

// Every wait for a key starts here: an end asked for is carried out now.
void end_if_requested() {
    if (state.end_code) programs::end_run(*state.end_code);
}

// Headless, a script used up at a wait without a time limit ends the
// program there, at the wait.
[[noreturn]] void script_exhausted() {
    snap::write("exhausted");
    programs::end_program(3);
}

// The real keyboard, once the script is used up: wait in the back end,
// the clock following real time. Returns when a key came or time is up.
void wait_for_real_keys(const backend::Backend& shown, double until) {
    // At pace 0 nothing pauses: a timed wait only looks for a key once, and
    // its time passes on the program clock alone.
    if (timer::speed() <= 0 && std::isfinite(until)) {
        shown.present();
        backend::pump(0);
        end_if_requested();
        if (state.buffer.empty()) timer::advance(until - timer::now());
        return;
    }
    // The back end's wait ends at once for a key or a closed window; the
    // clock is looked at twice a second meanwhile.
    constexpr double longest_wait = 0.5;
    while (state.buffer.empty()) {
        double left = until - timer::now();
        if (left <= 0) return;
        shown.present();
        backend::pump(left < longest_wait ? left : longest_wait);
        end_if_requested();
        timer::follow_real_time();
    }
}

// One wait of the program: the script types its next key if it is due by
// `until` (program time), letting program time pass up to then.
void wait_point(Waiting waiting, double until) {
    end_if_requested();
    for (;;) {
        run_instant_items();
        // A {wait} at the very end of the script still runs its time.
        if (!state.buffer.empty() || (state.script.empty() && state.next_key_due <= timer::now())) break;
        double due = state.next_key_due;
        if (due > timer::now()) {
            if (due > until) {
                timer::advance(until - timer::now());
                return;
            }
            timer::advance(due - timer::now());
            state.next_key_due = timer::now();  // no rounding left over
            continue;                           // what the {wait} held back runs now
        }
        // The head is a key.
        timer::sync();
        Key key = state.script.front().key;
        state.script.pop_front();
        state.next_key_due = never;
        post_key(key);
        return;
    }
    if (!state.buffer.empty()) return;
    const backend::Backend& shown = backend::current();
    if (!shown.interactive) {
        if (waiting == Waiting::timed) {
            timer::advance(until - timer::now());
            return;
        }
        script_exhausted();
    }
    switch (waiting) {
        case Waiting::poll:
            // A program polling the keyboard sleeps until the next key or
            // the next frame, so that it neither spins nor lags: what it
            // drew between two polls is shown once, at the frame.
            backend::next_frame();
            end_if_requested();
            timer::follow_real_time();
            break;
        case Waiting::timed: wait_for_real_keys(shown, until); break;
        case Waiting::untimed: wait_for_real_keys(shown, std::numeric_limits<double>::infinity()); break;
    }
}

}  // namespace

bool post_key(const Key& key) {
    if (key.empty()) return false;
    if (state.buffer.size() >= buffer_size) {
        // The BIOS beeps at a full buffer and drops the key. The bell sounds
        // once for a burst of dropped keys (a key held down drops one at
        // every repeat) and takes no program time: the time a beep takes
        // belongs to the programs' own beeps, and a held key must never
        // hold the program.
        if (!state.full_bell_sounded) {
            state.full_bell_sounded = true;
            trace::event("bell buffer-full");
            backend::current().bell();
        }
        return false;
    }
    state.buffer.push_back(key);
    state.full_bell_sounded = false;
    trace::event("key " + keyboard::token_of(key));
    return true;
}

int keys_waiting() { return static_cast<int>(state.buffer.size()); }

void request_end(int code) {
    if (state.end_code) return;
    state.end_code = code;
    trace::event("end-requested " + std::to_string(code));
}

bool end_requested() { return state.end_code.has_value(); }
int requested_end_code() { return state.end_code.value_or(0); }

Key read_key() {
    end_if_requested();
    // An empty buffer at a read is a wait without a time limit: a due
    // script key comes now, however far off its {wait} put it.
    if (state.buffer.empty()) wait_point(Waiting::poll, std::numeric_limits<double>::infinity());
    if (state.buffer.empty()) return {};
    Key key = state.buffer.front();
    state.buffer.pop_front();
    return key;
}

bool wait_for_key(double seconds) {
    end_if_requested();
    if (seconds > 0) {
        char text[48];
        std::snprintf(text, sizeof text, "wait %.3f", seconds);
        trace::event(text);
    }
    if (!state.buffer.empty()) return true;
    if (seconds <= 0) {
        while (state.buffer.empty()) wait_point(Waiting::untimed, std::numeric_limits<double>::infinity());
        return true;
    }
    double until = timer::now() + seconds;
    while (state.buffer.empty() && timer::now() < until) wait_point(Waiting::timed, until);
    return !state.buffer.empty();
}

bool pause(double seconds) {
    if (!wait_for_key(seconds)) return false;
    read_key();
    return true;
}

Key get_key() {
    wait_for_key(0);
    Key key = state.buffer.front();
    state.buffer.pop_front();
    return key;
}

void flush_keys(int n) {
    // Discards only what is typed ahead: flushing is no wait, so the key
    // script is not asked for keys here.
    for (int i = 0; i < n && !state.buffer.empty(); ++i) state.buffer.pop_front();
}

void reset() { state = KeyboardState{}; }

bool load_script(std::string_view text, std::string& error) {
    auto items = key_script::parse(text, error);
    if (!items) return false;
    state.script = std::move(*items);
    state.script_text = std::string(text);
    state.next_key_due = never;
    return true;
}

std::string script_remainder() {
    // The rest as it was written (a script re-encoded could outgrow what the
    // environment takes), behind what is left of a wait under way.
    std::string rest;
    if (state.next_key_due > timer::now()) rest = key_script::wait_token(state.next_key_due - timer::now());
    if (!state.script.empty()) rest += std::string_view(state.script_text).substr(state.script.front().source_at);
    return rest;
}

void load_typed_ahead(std::string_view text) {
    std::string ignored;
    if (auto items = key_script::parse(text, ignored)) {
        for (const auto& item : *items)
            if (item.kind == key_script::Kind::key) post_key(item.key);
    }
}

std::string typed_ahead() {
    std::string text;
    for (const auto& key : state.buffer) text += keyboard::token_of(key);
    return text;
}

}  // namespace keyboard
