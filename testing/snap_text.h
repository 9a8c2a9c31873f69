// For tests: what a snap's NAME.txt shows, row by row and cell by cell.
#pragma once

#include <string>
#include <vector>

#include "testing/run_program.h"

namespace testing_support {

// Row n (from 1) of a snap, without the blanks at its end.
inline std::string row(const Run& run, const std::string& snap, int n) {
    std::vector<std::string> rows = run.text(snap);
    if (n < 1 || static_cast<size_t>(n) > rows.size()) return "<no row " + std::to_string(n) + ">";
    std::string text = rows[static_cast<size_t>(n - 1)];
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Every row of a snap, trimmed, the empty rows at the end dropped.
inline std::vector<std::string> rows(const Run& run, const std::string& snap) {
    std::vector<std::string> all;
    for (size_t n = 1; n <= run.text(snap).size(); ++n) all.push_back(row(run, snap, static_cast<int>(n)));
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
}

// The cells of row n from column `from` to column `to` (from 1) as text,
// without the blanks at its end; a cell is one UTF-8 character.
inline std::string cells(const Run& run, const std::string& snap, int n, int from, int to) {
    std::vector<std::string> all = run.text(snap);
    if (n < 1 || static_cast<size_t>(n) > all.size()) return "<no row " + std::to_string(n) + ">";
    const std::string& line = all[static_cast<size_t>(n - 1)];
    std::string text;
    int column = 0;
    for (size_t at = 0; at < line.size();) {
        size_t length = 1;
        while (at + length < line.size() && (static_cast<unsigned char>(line[at + length]) & 0xC0) == 0x80) ++length;
        ++column;
        if (column >= from && column <= to) text += line.substr(at, length);
        at += length;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The colour digit of the cell at row n, column c (both from 1).
inline char colour_at(const Run& run, const std::string& snap, int n, int c) {
    std::vector<std::string> grid = run.colours(snap);
    if (n < 1 || static_cast<size_t>(n) > grid.size()) return '?';
    const std::string& line = grid[static_cast<size_t>(n - 1)];
    return c >= 1 && static_cast<size_t>(c) <= line.size() ? line[static_cast<size_t>(c - 1)] : '?';
}

}  // namespace testing_support
