#include "ducking/FilmDuckerImpl.h"

namespace ducking {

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

} // namespace ducking
