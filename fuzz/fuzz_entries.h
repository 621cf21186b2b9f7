#pragma once

// What each fuzz target feeds its input to. The libFuzzer targets and the corpus replay (a
// plain program that runs every kept input through the same functions in the normal build)
// share these, so a case found once stays a test.
//
// An entry returns normally for any input the application copes with (refusing it is coping);
// a fault shows as a crash, a sanitizer report, an exception we do not expect, or a broken
// promise reported through fuzzFailure().

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vovedi::fuzz {

using Entry = void (*)(std::span<const std::uint8_t> input);

struct Target {
    std::string_view name; // also the corpus folder, fuzz/corpus/<name>/
    Entry entry;
};

[[nodiscard]] std::span<const Target> targets();

// Called once before the first input (a QCoreApplication, quiet logging).
void prepare();

// Ends the process with `what`: a promise of the code under test did not hold.
[[noreturn]] void fuzzFailure(std::string_view what);

} // namespace vovedi::fuzz
