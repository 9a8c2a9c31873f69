// DOS files over the current directory, used by number as the programs do.
//
// Names are 8.3 names found without regard to case; new files get the name
// in upper case. A name holding a path separator, a drive or a parent
// reference is "not found": every file lives in the current directory.
// A file without its owner-write bit is read-only and a directory without
// it is a write-protected disc; both refuse writes, creation and deletion,
// also for root. Only regular files are opened, and never with a wait: a
// FIFO, a device or a directory is a file that cannot be opened. A symbolic
// link is read through; it is written through (and deleted) only when it
// leads to a file of the same directory, otherwise it counts as a file that
// cannot be written. Every operation reports failure by its result and leaves
// the reason in last_error(); programs build their error traps on that.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace files {

enum class Error {
    none,
    file_not_found,
    path_not_found,  // a refused name
    access_denied,   // read-only file, write-protected disc
    disk_full,
    bad_file_number,    // not open, or open already
    bad_record_number,  // record 0 or below
    input_past_end,
    device_io,  // anything else the system reports
};

const char* error_text(Error error);  // "File not found", ...
Error last_error();

// Opening. A missing file opened for random or byte access is created empty
// (when the directory allows it). Text input fails on a missing file.
bool open_random(int number, std::string_view name, int record_length);
bool open_binary(int number, std::string_view name);
bool open_input(int number, std::string_view name);
bool open_output(int number, std::string_view name);  // created or emptied

bool is_open(int number);
int64_t length(int number);  // bytes; -1 when not open

// Whole records (from 1) between the file and a buffer of the record length.
// Reading past the end fills the missing bytes with zeros.
bool read_record(int number, long record, std::span<uint8_t> buffer);
bool write_record(int number, long record, std::span<const uint8_t> buffer);

// Byte access, positions from 0. read_bytes reads what is there and tells
// how much (a short count is no failure); write_bytes writes all or fails,
// and a failed write leaves the file as long as it was.
long read_bytes(int number, int64_t position, std::span<uint8_t> buffer);
bool write_bytes(int number, int64_t position, std::span<const uint8_t> buffer);

// A text's bytes as the writes above take them.
inline std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Text lines (carriage return and line feed, or line feed alone).
bool read_line(int number, std::string& line);
bool at_end(int number);
bool write_line(int number, std::string_view line);

// A whole file written at once, as a program saves a document: the bytes
// go beside it and are renamed into its place, so the file is either all
// new or as it was. A read-only file, a write-protected disc or a name
// that is no plain file refuses it, as DOS refuses a write; a missing file
// is made with its name in upper case. A "write:NAME" fault fails it.
bool write_whole(std::string_view name, std::string_view bytes);

bool close(int number);  // closing a file that is not open does nothing
void close_all();
bool remove(std::string_view name);

// The name of the file in the current directory that DOS would find for
// `name`, or "" when there is none.
std::string find(std::string_view name);

// Fault injection for tests: QVL_FAULTS="open:NAME,write:NAME,delete:NAME"
// makes that operation on that file fail as a device error. Read at start.
void set_faults(std::string_view list);

// Told the name of every file of the current directory that changed: one
// made, emptied or written, when it is closed; one written whole or
// removed, at once. The
// page keeps its lasting copy of the user's files with this. Kept over
// reset().
void set_change_observer(void (*observer)(std::string_view name));

void reset();  // close everything, forget faults
}  // namespace files
