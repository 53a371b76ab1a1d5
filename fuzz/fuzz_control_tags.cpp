// libFuzzer over the control tags given to the speaking object through Inject: whatever the text,
// the values read stay within the bounds the speaking object clamps from, and a tag at the end
// of a text is read whatever comes before it.
#include "platform/sapi/ControlTags.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int64_t kBound = int64_t{1} << 40;

bool WithinBound(const std::optional<int64_t>& value)
{
    return !value || (*value >= -kBound && *value <= kBound);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sapi::TagChange change = sapi::ParseTags(text);
    if (!WithinBound(change.speed) || !WithinBound(change.pitch) || !WithinBound(change.volume))
        std::abort();
    if (sapi::ParseTags(text + "\\Pit=-7\\").pitch != -7)
        std::abort();
    return 0;
}
