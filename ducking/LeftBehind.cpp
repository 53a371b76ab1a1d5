#include "ducking/FilmDuckerImpl.h"

#include <algorithm>
#include <cstdio>

namespace ducking {

namespace {

// The user's level a record tells of, never above the film's own full level: a stream of the
// film was never raised.
pa_cvolume RecordedLevel(const LoweredStream& r)
{
    pa_cvolume level{};
    level.channels = static_cast<uint8_t>(r.level.size());
    for (size_t i = 0; i < r.level.size(); ++i)
        level.values[i] = std::min<pa_volume_t>(r.level[i], PA_VOLUME_NORM);
    return level;
}

} // namespace

// A record of another run of the server names streams that are gone.
void FilmDucker::Impl::TakeRecordsLeftBehind()
{
    if (!RecordFolderFit())
        return;
    for (const std::string& path : RecordsLeftBehind(folder)) {
        auto record = ReadRecord(path);
        if (record && record->serverCookie == cookie)
            leftBehind.emplace_back(path, std::move(*record));
        else
            std::remove(path.c_str());
    }
}

// What a record names is the followed player's own stream, as the server knows it now: a record
// is no reason to change another program's level.
bool FilmDucker::Impl::FollowedPlayersOwn(const LoweredStream& r, uint32_t index, const Stream& s,
                                          pid_t player) const
{
    return r.index == index && r.process != 0 && s.local && s.process == static_cast<pid_t>(r.process) &&
           player != 0 && PlaysFor(s.process, player);
}

void FilmDucker::Impl::PutBackLeftBehind(pid_t player)
{
    if (leftBehind.empty() || !streamsListed || player == 0)
        return;
    for (auto& [index, s] : streams)
        AdoptLeftBehind(index, s, player);
    PutBackLeftBehindEntries(player);
    // Whatever the records said is now in hand: they have done their work.
    for (const auto& [path, record] : leftBehind)
        std::remove(path.c_str());
    leftBehind.clear();
}

void FilmDucker::Impl::PutBackLeftBehindEntries(pid_t player)
{
    for (const auto& [path, record] : leftBehind) {
        for (const LoweredStream& s : record.streams) {
            auto stream = streams.find(s.index);
            auto entry = entries.find(s.restoreId);
            if (s.restoreId.empty() || stream == streams.end() || stream->second.restoreId != s.restoreId ||
                !FollowedPlayersOwn(s, s.index, stream->second, player) || entry == entries.end() ||
                entry->second.volume.channels == 0)
                continue;
            pa_ext_stream_restore_info info{};
            info.volume = RecordedLevel(s);
            const pa_volume_t remembered = pa_cvolume_max(&entry->second.volume);
            // Only a level between ours and the user's was learnt from us.
            if (remembered < s.floor || remembered >= pa_cvolume_max(&info.volume))
                continue;
            info.name = s.restoreId.c_str();
            if (!pa_channel_map_parse(&info.channel_map, s.channelMap.c_str()) ||
                info.channel_map.channels != s.level.size())
                continue;
            info.device = entry->second.hasDevice ? entry->second.device.c_str() : nullptr;
            info.mute = entry->second.mute;
            if (pa_operation* op = pa_ext_stream_restore_write(context, PA_UPDATE_REPLACE, &info, 1, 0, nullptr, nullptr))
                pa_operation_unref(op);
            entry->second.volume = info.volume;
        }
    }
}

void FilmDucker::Impl::AdoptLeftBehind(uint32_t index, Stream& s, pid_t player)
{
    for (const auto& [path, record] : leftBehind) {
        for (const LoweredStream& r : record.streams) {
            if (r.level.size() != s.set.channels || !FollowedPlayersOwn(r, index, s, player))
                continue;
            const pa_cvolume user = RecordedLevel(r);
            const pa_volume_t level = pa_cvolume_max(&s.set);
            if (level < r.floor || level >= pa_cvolume_max(&user))
                continue; // the user set it since: it stays
            s.user = user;
            s.lowered = true; // put back by the next step, as any lowered stream
            recordChanged = true;
        }
    }
}

// Another user's folder is said once and given up: the film is lowered all the same, with no
// record of it.
bool FilmDucker::Impl::RecordFolderFit()
{
    if (folder.empty())
        return false;
    if (OwnFolder(folder))
        return true;
    std::fprintf(stderr,
                 "Kavenor: %s is not this user's own folder; no record of the film's level is kept "
                 "there, nor read from it\n",
                 folder.c_str());
    folder.clear();
    return false;
}

void FilmDucker::Impl::SaveRecord()
{
    recordChanged = false;
    if (!RecordFolderFit())
        return;
    DuckRecord record;
    record.serverCookie = cookie;
    for (const auto& [index, s] : streams) {
        if (!s.lowered)
            continue;
        LoweredStream r;
        r.index = index;
        r.process = static_cast<uint32_t>(s.process);
        char map[PA_CHANNEL_MAP_SNPRINT_MAX];
        r.channelMap = pa_channel_map_snprint(map, sizeof map, &s.map);
        r.level.assign(s.user.values, s.user.values + s.user.channels);
        const pa_cvolume floor = Scaled(s.user, level.Shape().depthDb);
        r.floor = pa_cvolume_min(&floor) > 0 ? pa_cvolume_min(&floor) - 1 : 0;
        r.restoreId = s.restoreId;
        record.streams.push_back(std::move(r));
    }
    WriteRecord(folder, record);
}

} // namespace ducking
