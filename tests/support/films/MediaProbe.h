// What a test reads back from a media file through FFmpeg's libraries: each stream's codec,
// tags, packets and length, the file's tags and chapters, and one stream's sound decoded.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct StreamFacts {
    std::string codec;
    std::string type; // "video", "audio", ...
    std::map<std::string, std::string> tags;
    int64_t packets = 0;
    double seconds = 0; // from the first packet's start to the last one's end
};

// Every stream of the file; empty when it does not open.
std::vector<StreamFacts> ProbeStreams(const std::string& fileName);

// The file's own tags and its chapters.
struct Chapter {
    int64_t startMs = 0;
    std::string title;
};
struct FileFacts {
    std::map<std::string, std::string> tags;
    std::vector<Chapter> chapters;
};
FileFacts ProbeFile(const std::string& fileName);

// A stream's sound as mono samples in [-1, 1] (the mean of its channels) at the stream's own rate;
// the file's first audio stream when stream is negative.
struct DecodedSound {
    int rate = 0;
    std::vector<float> samples;
};
DecodedSound DecodeSound(const std::string& fileName, int stream = -1);

// Where sound begins after at least minimumGapMs of silence (nothing as loud as the level), in
// ms from the start.
std::vector<double> SoundOnsets(const DecodedSound& sound, float level, int minimumGapMs);

// The root mean square of the samples between the two times.
double Rms(const DecodedSound& sound, double fromMs, double toMs);

} // namespace testsupport
