// A private PulseAudio daemon with one null sink named "test", started in a temporary folder
// and pointed to by this process's environment; and a recorder of that sink's monitor.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

class PulseServer {
public:
    ~PulseServer();
    // Starts the daemon and waits until it answers; error says why not.
    bool Start(QString* error);
    void Stop();
    // Ends the daemon at once, as a crash does, leaving its folder for the next Start.
    void Kill();
    // Runs pactl against the daemon; true on exit code 0.
    bool Pactl(const QStringList& arguments);

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QProcess keepLowLatency_;
};

// Records a null sink's monitor as 16-bit mono samples with the time each block arrived.
class MonitorRecorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRate = 22050;

    ~MonitorRecorder();
    bool Start(const QString& sink = QStringLiteral("test"));
    void Stop();
    // Reads what arrived during the next ms milliseconds.
    void Pump(int ms);
    // Index of the first sample from index `from` on whose magnitude exceeds threshold.
    std::optional<size_t> FirstLoud(size_t from, int threshold) const;
    // Index one past the last sample whose magnitude exceeds threshold.
    size_t EndOfLoud(int threshold) const;
    // When the sample at this index arrived.
    Clock::time_point ArrivalOf(size_t index) const;
    // When the sink played the sample at this index. The sink plays at a steady rate, so that is
    // the stream's start plus the sample's place in it; a block reaches the recorder no earlier
    // than its first sample played, so the earliest start any block implies is the closest.
    Clock::time_point PlayedAt(size_t index) const;
    size_t Size() const { return samples_.size(); }
    const std::vector<int16_t>& Samples() const { return samples_; }

private:
    QProcess parec_;
    QByteArray pending_;
    std::vector<int16_t> samples_;
    std::vector<std::pair<size_t, Clock::time_point>> arrivals_;
};

} // namespace testsupport
