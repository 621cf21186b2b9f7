// One libFuzzer target: VOVEDI_FUZZ_TARGET names the entry of fuzz_entries.h it feeds.

#include "fuzz_entries.h"

#include <algorithm>

namespace {

// Resolves VOVEDI_FUZZ_TARGET only on the first call and keeps the entry in a function-local
// static. An unknown name aborts through fuzzFailure, so a null entry is never returned.
vovedi::fuzz::Entry entry()
{
    static const vovedi::fuzz::Entry found = [] {
        const auto all = vovedi::fuzz::targets();
        const auto it = std::find_if(all.begin(), all.end(),
                [](const vovedi::fuzz::Target &t) { return t.name == VOVEDI_FUZZ_TARGET; });
        if (it == all.end())
            vovedi::fuzz::fuzzFailure("no such fuzz target: " VOVEDI_FUZZ_TARGET);
        return it->entry;
    }();
    return found;
}

} // namespace

// Resolves the entry right after prepare, so a misspelt target name ends the run before libFuzzer
// feeds any input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    vovedi::fuzz::prepare();
    (void)entry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    entry()(std::span<const std::uint8_t>(data, size));
    return 0;
}
