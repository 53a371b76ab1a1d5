#include "ducking/FilmDuckerImpl.h"

#include "ducking/MirroredVolume.h"

#include <cstdlib>

namespace ducking {

namespace {

// The server's stream memory keeps each stream's level under this name in the stream's own
// properties.
constexpr const char* kRestoreIdProperty = "module-stream-restore.id";

} // namespace

pa_cvolume FilmDucker::Impl::Scaled(const pa_cvolume& user, double db)
{
    if (db == 0.0)
        return user;
    pa_cvolume out = user;
    pa_sw_cvolume_multiply_scalar(&out, &user, pa_sw_volume_from_dB(db));
    return out;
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
    // The player stepped its own volume, which showed the lowered level: the viewer meant the step
    // from the level before lowering, and the film stays lowered under that as before.
    if (s.lowered && playerMirrors && s.local && PlaysFor(s.process, mirroringPlayer)) {
        s.user = LevelMeant(s.user, s.set, info.volume);
        s.set = info.volume;
        recordChanged = true;
        return;
    }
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

void FilmDucker::Impl::NoteMirroring(double playerVolume, pid_t player)
{
    if (player != mirroringPlayer) {
        mirroringPlayer = player;
        playerMirrors = false;
    }
    if (playerMirrors || player == 0 || playerVolume < 0.0)
        return;
    for (const auto& [index, s] : streams)
        if (s.lowered && s.inFlight == 0 && s.local && PlaysFor(s.process, player) &&
            ShowsLoweredLevel(playerVolume, s.user, s.set))
            playerMirrors = true;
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

} // namespace ducking
