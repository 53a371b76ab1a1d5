/*
 * Runs one thread that lowers and restores the film around a PulseAudio main loop. The public
 * methods change fields under the mutex and wake that thread; each round it copies them, sees to
 * the connection, sets or restores the level, saves a changed record and sleeps until the next
 * change is due. A connection goes from Connect through StateChanged and OnReady to ServerInfo,
 * which asks for the streams. PulseAudio's callbacks run on the same thread, so connection and
 * streams need no lock.
 */
#include "ducking/FilmDucker.h"

#include "ducking/FilmDuckerImpl.h"

#include <algorithm>
#include <cstdio>

namespace ducking {

namespace {

constexpr std::chrono::seconds kReconnectPause{1};

} // namespace

void FilmDucker::Impl::TellOnce(bool& told, const char* what)
{
    if (told)
        return;
    told = true;
    std::fprintf(stderr, "Kavenor: %s; the film's sound is left as it is\n", what);
}

void FilmDucker::Impl::Run()
{
    for (;;) {
        uint32_t player;
        double volume;
        bool enabled, restoring;
        Clock::time_point until;
        {
            // Copied, so that no caller waits on the lock while the loop talks to the server or
            // sleeps.
            std::lock_guard lock(mutex);
            if (quit)
                break;
            player = playerProcess;
            volume = playerVolume;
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
            // Done only when no volume change awaits its answer. Drop empties that list, so a lost
            // server does not hold up whoever waits in Restore.
            if (InFlight() == 0) {
                std::lock_guard lock(mutex);
                restored = true;
                changed.notify_all();
                next = Clock::time_point::max();
            }
        } else {
            NoteMirroring(volume, static_cast<pid_t>(player));
            Apply(level.At(now, until, enabled && player != 0), static_cast<pid_t>(player));
            next = level.NextChange(until);
        }
        if (recordChanged)
            SaveRecord();
        if (!context)
            next = std::min(next, reconnectAt);
        // A negative timeout sleeps until an event. A time 20 ms ahead gives 20000, one already
        // past gives 0, and a far one is cut to 60 s, which fits an int and costs just an extra
        // round.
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
    // Set before trying, so that a failed attempt also waits out the pause.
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
        // Disconnecting changes the context's state: with its callback still set, StateChanged
        // would mark the connection lost again.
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
    // With no stream left, the next SaveRecord writes an empty record, which removes the file.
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
    // Subscribed before the list is asked for, so that a stream starting in between is not missed.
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
    // Padded to eight hex digits, as records are compared by this text: 0x1a2b gives "00001a2b".
    std::snprintf(cookie, sizeof cookie, "%08x", info->cookie);
    impl->cookie = cookie;
    // What a run killed while the film was lowered left behind is put back first, once the list
    // below has come and the player is followed: before anything is lowered, so that the level
    // it left is not taken for the user's.
    impl->TakeRecordsLeftBehind();
    impl->ReadEntries();
    if (pa_operation* op = pa_context_get_sink_input_info_list(c, &Impl::ListInfo, self))
        pa_operation_unref(op);
}

FilmDucker::FilmDucker(std::string recordFolder, DuckShape shape)
    : impl_(std::make_unique<Impl>(std::move(recordFolder), shape))
{
    impl_->loop = pa_mainloop_new();
    impl_->waker = std::make_unique<LoopWaker>(impl_->loop);
    // Started last, since Run uses the loop at once.
    impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

FilmDucker::~FilmDucker()
{
    // Needs the thread still running, so it comes before quit. The waker goes after the join, when
    // nothing uses it, but before the loop its event is registered with.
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
        // The old player's volume says nothing of the new one's, so it is unknown again.
        impl_->playerVolume = -1.0;
    }
    impl_->waker->Wake();
}

void FilmDucker::PlayerVolume(double volume)
{
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->playerVolume == volume)
            return;
        impl_->playerVolume = volume;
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
        // The latest call wins, even with an earlier time.
        impl_->heardUntil = until;
    }
    impl_->waker->Wake();
}

void FilmDucker::Restore(std::chrono::milliseconds bound)
{
    std::unique_lock lock(impl_->mutex);
    // The request is not taken back here, so a second call just waits, and returns at once when
    // the film is already restored. Running out of time is not reported.
    if (!impl_->restoreWanted) {
        impl_->restoreWanted = true;
        impl_->waker->Wake();
    }
    impl_->changed.wait_for(lock, bound, [&] { return impl_->restored; });
}

} // namespace ducking
