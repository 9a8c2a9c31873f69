// The built-in command interpreter: the one command the installer gives it,
// a wide directory listing ("DIR <pattern> /W"), optionally piped into
// "MORE".
#pragma once

#include <string_view>

namespace command {

// Runs the command line on the screen in use; the caller resumes
// afterwards. Anything else than the listing is "Bad command or file name".
void run(std::string_view command_line);

}  // namespace command
