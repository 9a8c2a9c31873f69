// The BIOS keyboard as the programs see it: a type-ahead buffer of 15 keys
// (platform/keys.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/keys.h"

namespace keyboard {

// Returns at once: the oldest key typed, or "" when none is waiting.
// Finding the buffer empty counts as waiting for a key (automation).
Key read_key();

// Waits up to `seconds` of program time or until a key is pressed;
// 0 waits for a key only. The key stays in the buffer for the next read.
// Returns true when a key ended the wait.
bool wait_for_key(double seconds);

// A timed pause that a key press ends early; the key is used up.
// Returns true when a key ended it.
bool pause(double seconds);

// Reads and discards up to n keys typed ahead, without waiting.
void flush_keys(int n);

// Waits for a key (as wait_for_key(0)) and takes it out of the buffer.
Key get_key();

// For back ends and the key script: put a key into the buffer. A full
// buffer (15 keys) refuses it with a beep, as the BIOS does.
bool post_key(const Key& key);
int keys_waiting();

// For back ends: the user asked the program to end (the window closed).
// It ends with `code` at its next wait for a key (a timed wait, a read),
// never from inside other work such as drawing or a file being written.
void request_end(int code = 0);
bool end_requested();
int requested_end_code();  // 0 when none was asked for

void reset();  // empty buffer, no script

// Automation: the key script (QVL_KEYS) that feeds the buffer whenever the
// program waits. False, with the reason, for a malformed script.
bool load_script(std::string_view text, std::string& error);
// For the next program after a start in place: what is left of the script,
// and the keys still typed ahead (as script text), which were still in the
// BIOS buffer when the next program started.
std::string script_remainder();
std::string typed_ahead();
void load_typed_ahead(std::string_view text);  // into the buffer at start

}  // namespace keyboard
