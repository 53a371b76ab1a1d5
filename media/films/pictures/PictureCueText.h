// A picture subtitle track's cue text: each decoded picture recognised as the words it shows.
#pragma once

#include <atomic>
#include <functional>
#include <string>

struct AVCodecContext;
struct AVSubtitle;

namespace films::pictures {

// Reads the pictures of a track tagged 'trackLanguage' with the closest trained data installed,
// on the frame of the decoder that gave them; raises rtl::Exception with the user's message
// when none is. The maker is called on one thread at a time; once 'stop' is set, which must
// outlive it, the pictures it is reading are given up and it makes empty texts.
std::function<std::string(const AVSubtitle&, const AVCodecContext&)>
PictureCueTextMaker(const std::string& trackLanguage, const std::atomic<bool>& stop);

} // namespace films::pictures
