// The ducker's state and the calls of its thread, shared by the files that hold its jobs: the
// loop and its connection, the player's streams, the server's stream memory and the record of
// what is lowered. For those files alone.
#pragma once

#include "ducking/DuckRecord.h"
#include "ducking/FilmDucker.h"
#include "ducking/LoopWaker.h"
#include "ducking/PlayerProcesses.h"

#include <pulse/ext-stream-restore.h>
#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ducking {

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
    double playerVolume = -1.0; // none said yet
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
    // The followed player's volume has been seen to show its lowered stream's level.
    pid_t mirroringPlayer = 0;
    bool playerMirrors = false;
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

    // The loop and its connection to the server (FilmDucker.cpp).
    void Run();
    void Connect();
    void Drop();
    void OnReady();
    static void StateChanged(pa_context* c, void* self);
    static void ServerInfo(pa_context*, const pa_server_info* info, void* self);
    // Said once on the standard error stream, never in a window: speech goes on either way.
    static void TellOnce(bool& told, const char* what);

    // The player's streams, lowered and put back (SinkInputs.cpp).
    void Learn(const pa_sink_input_info& info);
    void Apply(double db, pid_t player);
    void RestoreAll();
    void NoteMirroring(double playerVolume, pid_t player);
    bool SetVolume(uint32_t index, Stream& s, const pa_cvolume& volume);
    int InFlight() const { return static_cast<int>(ops.size()); }
    static pa_cvolume Scaled(const pa_cvolume& user, double db);
    static void StreamInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self);
    static void ListInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self);
    static void Event(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self);
    static void VolumeSet(pa_context*, int success, void* op);

    // The server's stream memory, kept at the user's level (StreamMemory.cpp).
    void ReadEntries();
    void RememberUserLevel(const Stream& s);
    static void EntryRead(pa_context*, const pa_ext_stream_restore_info* info, int eol, void* self);

    // What a killed run left lowered, and this run's own record (LeftBehind.cpp).
    void TakeRecordsLeftBehind();
    void PutBackLeftBehind(pid_t player);
    void PutBackLeftBehindEntries(pid_t player);
    void AdoptLeftBehind(uint32_t index, Stream& s, pid_t player);
    void SaveRecord();
    bool RecordFolderFit();
    bool FollowedPlayersOwn(const LoweredStream& r, uint32_t index, const Stream& s, pid_t player) const;
};

} // namespace ducking
