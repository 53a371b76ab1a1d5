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
    uint32_t process = 0;        // the stream's own process: the player's, or one it started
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

// Whether the folder may hold records: nothing is there yet, or it is a folder (not a link) of
// this user's, narrowed to this user alone. Another user's folder is refused: what that user put
// in it would be read, or written through, in this user's name.
bool OwnFolder(const std::string& folder);
// The record of this process in the folder, named by its number and its program's name.
std::string RecordPath(const std::string& folder);
// Written whole or not at all, for this user's eyes alone, in a folder OwnFolder takes (made
// when it is not there); an empty record removes the file.
void WriteRecord(const std::string& folder, const DuckRecord& record);
// The record in a regular file of this user's; nothing for a link, another user's file or text
// that is not a whole record.
std::optional<DuckRecord> ReadRecord(const std::string& path);
// The records in the folder whose process no longer runs: no process has its number, or one of
// another program does. A running Kavenor's record is never among them, whoever asks.
std::vector<std::string> RecordsLeftBehind(const std::string& folder);

} // namespace ducking
