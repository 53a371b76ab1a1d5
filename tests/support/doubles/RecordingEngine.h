// The speech engine played by the test at the COM class registry: an audio destination, an
// enumerator of the modes the test gives, speaking objects that record what they are given
// (RecordingVoice) and attributes objects that answer as the test scripts. Every call made on
// them goes, in order, into one log, and any call can be made to fail.
#pragma once

#include "speech/Speech.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class RecordingEngine {
public:
    // Registers the audio destination's and the enumerator's classes; the engine's objects
    // report to it, so they are all released before it goes.
    RecordingEngine();
    ~RecordingEngine();
    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;

    // The modes the enumerator lists, in order.
    std::vector<speech::TTSMODEINFOA> modes;

    // A voice setting as the attributes objects offer it: a Get gives the current value, a Set
    // stores the value or, beyond the range, its nearest end.
    struct Setting {
        uint32_t lowest;
        uint32_t highest;
        uint32_t current;
    };
    Setting speed{80, 450, 175};
    Setting pitch{0, 100, 50};
    Setting volume{0, 0xFFFFFFFF, 0xFFFFFFFF};

    // Every call, in order: "Create audio {iid}", "Reset", "Next 1", "Select {mode} audio",
    // "TextData Ahoj", "Inject \Spd=150\", "AudioReset", "QueryInterface attributes",
    // "SpeedGet", "SpeedSet 150", "Release central#1" and so on; a call made to fail is
    // logged as "failed: " and its line.
    QStringList log;

    // The nth call of that name (the log line's first word, or "CreateAudio", "CreateEnum")
    // gives this code instead of succeeding. A Get that fails writes nothing.
    void FailAt(const QString& call, int nth, com::HRESULT code) { failures_[call] = {nth, code}; }

    // What the voice still has to say: the texts handed over since the last AudioReset.
    QStringList Queued() const;
    // The control tags injected, in order.
    QStringList Injected() const;

    // The audio destination made last; speaking objects made so far.
    speech::IUnknown* audio = nullptr;
    int voicesMade = 0;

    // For the engine's own objects.
    com::HRESULT Outcome(const QString& call);
    speech::ITTSAttributesA* MakeAttributes();

private:
    std::map<QString, std::pair<int, com::HRESULT>> failures_; // call → (nth call, code)
    std::map<QString, int> counts_;
};

// A mode description named `name` whose identifier comes from n; its unread fields are filled
// too, so that a copy of the whole record shows.
speech::TTSMODEINFOA TestMode(int n, const QByteArray& name);
com::GUID TestModeId(int n);
// The identifier as the log writes it.
QString TestModeIdText(int n);
