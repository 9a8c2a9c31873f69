// QVL_TRACE=FILE: one line per platform event, program clock first
// ("12.345 beep"). Without the setting nothing is written.
#pragma once

#include <string_view>

namespace trace {

void open(const char* path);  // nullptr or "" turns tracing off
bool enabled();
void event(std::string_view text);

}  // namespace trace
