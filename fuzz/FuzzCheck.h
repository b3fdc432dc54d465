#pragma once

// A broken invariant is a crash that libFuzzer keeps as a finding, like a sanitizer's report.
namespace corvane::fuzz {

inline void check(bool holds) {
    if (!holds)
        __builtin_trap();
}

} // namespace corvane::fuzz
