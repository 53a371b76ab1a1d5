// The sound server's playback streams as pactl tells them: which process plays each, and at
// what level.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

struct SinkInput {
    uint32_t index = 0;
    qint64 process = 0;
    std::vector<uint32_t> volume; // per channel, 65536 the stream's full level
    double Db() const;            // of the loudest channel
};

std::vector<SinkInput> SinkInputs();
// The first stream of that process, if it plays one.
std::optional<SinkInput> SinkInputOf(qint64 process);
// Sets a stream's level as a desktop's mixer does; percent of full.
bool SetSinkInputVolume(uint32_t index, int percent);

} // namespace testsupport
