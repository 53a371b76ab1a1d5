// The control tags a speaking object is given through Inject: "\Spd=150\", "\Pit=50\",
// "\Vol=51200\", one or more in a row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sapi {

// A control tag's changes; a setting the tag does not name stays as it is. Values are as
// written, sign included, held to at most 2^40 either way; the speaking object clamps them to
// its ranges.
struct TagChange {
    std::optional<int64_t> speed, pitch, volume;
};

// Every "\Name=value\" with a known name and a whole number; anything else is passed over, and
// of two tags naming the same setting the later counts.
TagChange ParseTags(const std::string& text);

} // namespace sapi
