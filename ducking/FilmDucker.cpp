#include "ducking/FilmDucker.h"

#include "ducking/DuckRecord.h"
#include "ducking/LoopWaker.h"

#include <pulse/ext-stream-restore.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace ducking {

namespace {

using Clock = FilmDucker::Clock;

// The server's stream memory keeps each stream's level under this name in the stream's own
// properties.
constexpr const char* kRestoreIdProperty = "module-stream-restore.id";
constexpr std::chrono::seconds kReconnectPause{1};
// A process's helpers are its descendants; a chain longer than this is not followed.
constexpr int kMostAncestors = 32;

std::optional<pid_t> ParentOf(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // "pid (name) state parent ...": the name may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    char state = 0;
    int parent = 0;
    if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2)
        return std::nullopt;
    return parent;
}

// The player itself, or a process it started to play for it.
bool PlaysFor(pid_t process, pid_t player)
{
    for (int i = 0; i < kMostAncestors && process > 1; ++i) {
        if (process == player)
            return true;
        const auto parent = ParentOf(process);
        if (!parent)
            return false;
        process = *parent;
    }
    return false;
}

std::string HostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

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

pa_cvolume Scaled(const pa_cvolume& user, double db)
{
    if (db == 0.0)
        return user;
    pa_cvolume out = user;
    pa_sw_cvolume_multiply_scalar(&out, &user, pa_sw_volume_from_dB(db));
    return out;
}

// Said once on the standard error stream, never in a window: speech goes on either way.
void TellOnce(bool& told, const char* what)
{
    if (told)
        return;
    told = true;
    std::fprintf(stderr, "Kavenor: %s; the film's sound is left as it is\n", what);
}

} // namespace

struct FilmDucker::Impl {
    struct Stream {
        pid_t process = 0;
        bool local = true; // of this machine, so its process number means a process here
        pa_channel_map map{};
        pa_cvolume user{}; // where the film is to be, as the user set it
        pa_cvolume set{};  // what was set last, by us or by anyone
        int muted = 0;
        uint32_t sink = PA_INVALID_INDEX;
        std::string restoreId;
        bool writable = true;
        bool lowered = false;
        // The user set a level while it was lowered: it is left there until the film is back.
        bool userTookOver = false;
        int inFlight = 0;
    };
    struct Entry {
        std::string device;
        bool hasDevice = false;
        int mute = 0;
        pa_cvolume volume{};
    };
    struct Op {
        Impl* impl;
        uint32_t index;
    };

    explicit Impl(std::string folder, DuckShape shape) : folder(std::move(folder)), level(shape) {}

    // Shared with the other threads, under the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t playerProcess = 0;
    bool enabled = true;
    Clock::time_point heardUntil{};
    bool restoreWanted = false;
    bool restored = false;
    bool quit = false;

    // The ducker's own thread only.
    pa_mainloop* loop = nullptr;
    std::unique_ptr<LoopWaker> waker;
    pa_context* context = nullptr;
    bool lost = false;
    Clock::time_point reconnectAt{};
    std::string folder;
    DuckLevel level;
    double lastDb = 0.0;
    std::string cookie;
    std::map<uint32_t, Stream> streams;
    std::map<std::string, Entry> entries;
    bool noStreamMemory = false;
    std::list<Op> ops;
    std::vector<std::pair<std::string, DuckRecord>> leftBehind;
    bool streamsListed = false; // every stream the server had at connection is known
    bool recordChanged = false;
    bool toldNoServer = false, toldUnchangeable = false;
    const std::string host = HostName();
    std::thread thread;

    void Run();
    void Connect();
    void Drop();
    void OnReady();
    void Learn(const pa_sink_input_info& info);
    void Apply(double db, pid_t player);
    void RestoreAll();
    bool SetVolume(uint32_t index, Stream& s, const pa_cvolume& volume);
    void RememberUserLevel(const Stream& s);
    void ReadEntries();
    void PutBackLeftBehind(pid_t player);
    void PutBackLeftBehindEntries(pid_t player);
    void AdoptLeftBehind(uint32_t index, Stream& s, pid_t player);
    void SaveRecord();
    bool RecordFolderFit();
    bool FollowedPlayersOwn(const LoweredStream& r, uint32_t index, const Stream& s, pid_t player) const;
    int InFlight() const { return static_cast<int>(ops.size()); }

    static void StateChanged(pa_context* c, void* self);
    static void ServerInfo(pa_context*, const pa_server_info* info, void* self);
    static void StreamInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self);
    static void ListInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self);
    static void EntryRead(pa_context*, const pa_ext_stream_restore_info* info, int eol, void* self);
    static void Event(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self);
    static void VolumeSet(pa_context*, int success, void* op);
};

void FilmDucker::Impl::Run()
{
    for (;;) {
        uint32_t player;
        bool enabled, restoring;
        Clock::time_point until;
        {
            std::lock_guard lock(mutex);
            if (quit)
                break;
            player = playerProcess;
            enabled = this->enabled;
            restoring = restoreWanted;
            until = heardUntil;
        }
        if (lost)
            Drop();
        const Clock::time_point now = Clock::now();
        if (!context && now >= reconnectAt)
            Connect();

        Clock::time_point next;
        if (restoring) {
            RestoreAll();
            next = now + level.Shape().step;
            if (InFlight() == 0) {
                std::lock_guard lock(mutex);
                restored = true;
                changed.notify_all();
                next = Clock::time_point::max();
            }
        } else {
            Apply(level.At(now, until, enabled && player != 0), static_cast<pid_t>(player));
            next = level.NextChange(until);
        }
        if (recordChanged)
            SaveRecord();
        if (!context)
            next = std::min(next, reconnectAt);
        int timeoutUs = -1;
        if (next != Clock::time_point::max())
            timeoutUs = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::microseconds>(next - Clock::now()).count(), 0, 60000000));
        if (pa_mainloop_prepare(loop, timeoutUs) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0)
            break;
    }
    Drop();
}

void FilmDucker::Impl::Connect()
{
    reconnectAt = Clock::now() + kReconnectPause;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Kavenor");
    context = pa_context_new_with_proplist(pa_mainloop_get_api(loop), "Kavenor: the film's level", props);
    pa_proplist_free(props);
    if (!context)
        return;
    pa_context_set_state_callback(context, &Impl::StateChanged, this);
    // No autospawn: with no server there is nothing to lower.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        lost = true;
}

void FilmDucker::Impl::Drop()
{
    lost = false;
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    // The server has gone, and with it every stream and every level set on it.
    ops.clear();
    streams.clear();
    streamsListed = false;
    leftBehind.clear(); // read again from the folder once connected
    entries.clear();
    cookie.clear();
    recordChanged = true;
}

void FilmDucker::Impl::StateChanged(pa_context* c, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_READY) {
        impl->OnReady();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        TellOnce(impl->toldNoServer, "no sound server answers");
        impl->lost = true; // dropped by the loop, never inside the context's own call
    }
}

void FilmDucker::Impl::OnReady()
{
    pa_context_set_subscribe_callback(context, &Impl::Event, this);
    if (pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr))
        pa_operation_unref(op);
    if (pa_operation* op = pa_context_get_server_info(context, &Impl::ServerInfo, this))
        pa_operation_unref(op);
}

void FilmDucker::Impl::ServerInfo(pa_context* c, const pa_server_info* info, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    if (!info)
        return;
    char cookie[16];
    std::snprintf(cookie, sizeof cookie, "%08x", info->cookie);
    impl->cookie = cookie;
    // What a run killed while the film was lowered left behind is put back first, once the list
    // below has come and the player is followed: before anything is lowered, so that the level
    // it left is not taken for the user's. A record of another run of the server names streams
    // that are gone.
    if (impl->RecordFolderFit()) {
        for (const std::string& path : RecordsLeftBehind(impl->folder)) {
            auto record = ReadRecord(path);
            if (record && record->serverCookie == impl->cookie)
                impl->leftBehind.emplace_back(path, std::move(*record));
            else
                std::remove(path.c_str());
        }
    }
    impl->ReadEntries();
    if (pa_operation* op = pa_context_get_sink_input_info_list(c, &Impl::ListInfo, self))
        pa_operation_unref(op);
}

void FilmDucker::Impl::ReadEntries()
{
    if (noStreamMemory)
        return;
    if (pa_operation* op = pa_ext_stream_restore_read(context, &Impl::EntryRead, this))
        pa_operation_unref(op);
}

void FilmDucker::Impl::EntryRead(pa_context*, const pa_ext_stream_restore_info* info, int eol, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    if (eol < 0) {
        impl->noStreamMemory = true; // the server keeps no levels: nothing to keep from it
        return;
    }
    if (eol > 0)
        return;
    Entry& e = impl->entries[info->name];
    e.hasDevice = info->device && *info->device;
    e.device = e.hasDevice ? info->device : "";
    e.mute = info->mute;
    e.volume = info->volume;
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

void FilmDucker::Impl::ListInfo(pa_context* c, const pa_sink_input_info* info, int eol, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    if (!eol && info) {
        StreamInfo(c, info, 0, self);
        return;
    }
    // The streams the records name are known now, whose they are included; the server's memory
    // has been read before them.
    if (eol > 0)
        impl->streamsListed = true;
}

void FilmDucker::Impl::StreamInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self)
{
    if (eol || !info)
        return;
    static_cast<Impl*>(self)->Learn(*info);
}

void FilmDucker::Impl::Learn(const pa_sink_input_info& info)
{
    auto [it, fresh] = streams.try_emplace(info.index);
    Stream& s = it->second;
    const char* process = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
    s.process = process ? static_cast<pid_t>(std::atol(process)) : 0;
    const char* host = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_HOST);
    s.local = !host || host == this->host;
    const char* restoreId = pa_proplist_gets(info.proplist, kRestoreIdProperty);
    s.restoreId = restoreId ? restoreId : "";
    s.map = info.channel_map;
    s.muted = info.mute;
    // Moved to another device: the server's memory has learnt it, and what is told to it from now
    // on keeps it.
    if (!fresh && s.sink != info.sink)
        ReadEntries();
    s.sink = info.sink;
    s.writable = s.writable && info.volume_writable;
    if (fresh) {
        s.user = s.set = info.volume;
        return;
    }
    // Our own change is told by its reply, which comes first.
    if (s.inFlight > 0 || pa_cvolume_equal(&info.volume, &s.set))
        return;
    // Someone else set the level: it is the user's from now on, and where the film returns to.
    s.user = s.set = info.volume;
    if (s.lowered) {
        s.lowered = false;
        s.userTookOver = true;
        recordChanged = true;
    }
}

void FilmDucker::Impl::Event(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self)
{
    auto* impl = static_cast<Impl*>(self);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
        return;
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        // The film's stream ended: its level lives on in the server's memory, kept at the user's.
        auto it = impl->streams.find(index);
        if (it != impl->streams.end()) {
            impl->recordChanged = impl->recordChanged || it->second.lowered;
            impl->streams.erase(it);
        }
        return;
    }
    if (pa_operation* op = pa_context_get_sink_input_info(c, index, &Impl::StreamInfo, self))
        pa_operation_unref(op);
}

bool FilmDucker::Impl::SetVolume(uint32_t index, Stream& s, const pa_cvolume& volume)
{
    Op& op = ops.emplace_back(Op{this, index});
    pa_operation* o = pa_context_set_sink_input_volume(context, index, &volume, &Impl::VolumeSet, &op);
    if (!o) {
        ops.pop_back();
        return false;
    }
    pa_operation_unref(o);
    s.set = volume;
    ++s.inFlight;
    return true;
}

void FilmDucker::Impl::VolumeSet(pa_context*, int success, void* data)
{
    auto* op = static_cast<Op*>(data);
    Impl* impl = op->impl;
    const uint32_t index = op->index;
    impl->ops.remove_if([op](const Op& o) { return &o == op; });
    auto it = impl->streams.find(index);
    if (it == impl->streams.end())
        return;
    Stream& s = it->second;
    --s.inFlight;
    if (!success) {
        s.writable = false;
        s.lowered = false;
        impl->recordChanged = true;
        TellOnce(impl->toldUnchangeable, "the film's stream cannot be changed");
        return;
    }
    impl->RememberUserLevel(s);
}

void FilmDucker::Impl::RememberUserLevel(const Stream& s)
{
    // The server's stream memory has just learnt the level set: it is told the user's instead, so
    // a stream of the film that starts anew starts where the user wants it.
    if (s.restoreId.empty() || noStreamMemory || !context)
        return;
    pa_ext_stream_restore_info info{};
    info.name = s.restoreId.c_str();
    info.channel_map = s.map;
    info.volume = s.user;
    auto entry = entries.find(s.restoreId);
    info.device = entry != entries.end() && entry->second.hasDevice ? entry->second.device.c_str() : nullptr;
    info.mute = s.muted;
    if (pa_operation* op = pa_ext_stream_restore_write(context, PA_UPDATE_REPLACE, &info, 1, 0, nullptr, nullptr))
        pa_operation_unref(op);
}

void FilmDucker::Impl::Apply(double db, pid_t player)
{
    if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    PutBackLeftBehind(player);
    // Going down from the film's own level: the user's memory settings as they are now, read
    // before the first step's reply asks for them.
    if (db != 0.0 && lastDb == 0.0)
        ReadEntries();
    lastDb = db;
    const bool atRest = db == 0.0;
    for (auto& [index, s] : streams) {
        if (atRest)
            s.userTookOver = false;
        if (!s.writable)
            continue;
        const bool film = player != 0 && s.local && PlaysFor(s.process, player);
        const double want = film && !s.userTookOver ? db : 0.0;
        if (want == 0.0 && !s.lowered)
            continue;
        const pa_cvolume target = Scaled(s.user, want);
        if (s.inFlight > 0)
            continue; // the next step catches up
        if (pa_cvolume_equal(&target, &s.set)) {
            if (want == 0.0) {
                s.lowered = false;
                recordChanged = true;
            }
            continue;
        }
        if (!s.lowered) {
            s.lowered = true;
            recordChanged = true;
        }
        SetVolume(index, s, target);
    }
}

void FilmDucker::Impl::RestoreAll()
{
    if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    for (auto& [index, s] : streams) {
        if (!s.lowered || s.inFlight > 0)
            continue;
        if (pa_cvolume_equal(&s.user, &s.set)) {
            s.lowered = false;
            recordChanged = true;
            continue;
        }
        SetVolume(index, s, s.user);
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

FilmDucker::FilmDucker(std::string recordFolder, DuckShape shape)
    : impl_(std::make_unique<Impl>(std::move(recordFolder), shape))
{
    impl_->loop = pa_mainloop_new();
    impl_->waker = std::make_unique<LoopWaker>(impl_->loop);
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

FilmDucker::~FilmDucker()
{
    Restore(std::chrono::milliseconds(1000));
    {
        std::lock_guard lock(impl_->mutex);
        impl_->quit = true;
    }
    impl_->waker->Wake();
    impl_->thread.join();
    impl_->waker.reset();
    pa_mainloop_free(impl_->loop);
}

void FilmDucker::FollowPlayer(uint32_t processId)
{
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->playerProcess == processId)
            return;
        impl_->playerProcess = processId;
    }
    impl_->waker->Wake();
}

void FilmDucker::SetEnabled(bool enabled)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->enabled = enabled;
    }
    impl_->waker->Wake();
}

void FilmDucker::VoiceHeardUntil(Clock::time_point until)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->heardUntil = until;
    }
    impl_->waker->Wake();
}

void FilmDucker::Restore(std::chrono::milliseconds bound)
{
    std::unique_lock lock(impl_->mutex);
    if (!impl_->restoreWanted) {
        impl_->restoreWanted = true;
        impl_->waker->Wake();
    }
    impl_->changed.wait_for(lock, bound, [&] { return impl_->restored; });
}

} // namespace ducking
