// The programs catch file problems with an error trap around a stretch of
// steps: a failing step sets the stretch's flag and the next step runs all
// the same; the code tests the flag after the stretch. No step looks at why
// it failed.
#pragma once

namespace error_trap {

// One step of a trapped stretch: `ok` is the step's own result. A failure
// sets `flag` to `value` and gives false, so a step that needs the one
// before it can still be skipped by the caller.
template <class Flag>
bool step(Flag& flag, bool ok, Flag value = Flag(1)) {
    if (!ok) flag = value;
    return ok;
}

}  // namespace error_trap
