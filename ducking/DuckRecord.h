// What a running Kavenor has lowered, kept in a file of the user's runtime folder while it is
// lowered, so that the next start puts it back when this one was killed before it could.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ducking {

struct LoweredStream {
    uint32_t index = 0;          // the sink input, on the server of the record
    std::string channelMap;      // as the sound server prints it ("front-left,front-right")
    std::vector<uint32_t> level; // the user's level, per channel
    uint32_t floor = 0;          // the lowest any channel was to be set to
    std::string restoreId;       // the stream's entry in the server's stream memory, or empty
};

struct DuckRecord {
    std::string serverCookie; // which run of which server the stream indices belong to
    std::vector<LoweredStream> streams;
};

std::string FormatRecord(const DuckRecord& record);
// Nothing for text that is not a whole record.
std::optional<DuckRecord> ParseRecord(const std::string& text);

// The record of this process in the folder, named by its number and its program's name.
std::string RecordPath(const std::string& folder);
// Written whole or not at all; an empty record removes the file.
void WriteRecord(const std::string& folder, const DuckRecord& record);
// The records in the folder whose process no longer runs: no process has its number, or one of
// another program does. A running Kavenor's record is never among them, whoever asks.
std::vector<std::string> RecordsLeftBehind(const std::string& folder);

} // namespace ducking
