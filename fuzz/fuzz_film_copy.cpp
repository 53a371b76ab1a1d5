// libFuzzer over the film copy: the bytes of a film, written to a file as a user's film is one,
// demuxed, its sound decoded and mixed under a short voice, every stream copied into a Matroska
// copy. Bad films must end in the copy's own errors, and leave no file behind.
#include "media/render/FilmCopy.h"
#include "media/render/Output.h"
#include "platform/rtl/SysUtils.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Half a second of a loud square wave, so the film is lowered under it and mixed with it.
class ShortVoice : public render::VoiceFrames {
public:
    bool Ended() const override { return left_ == 0; }
    void Take(size_t frames, std::vector<int16_t>& out) override
    {
        out.assign(2 * frames, 0);
        for (size_t i = 0; i < frames && left_ > 0; ++i, --left_)
            out[2 * i] = out[2 * i + 1] = (left_ / 50) % 2 ? 8000 : -8000;
    }

private:
    size_t left_ = render::kFilmTrackRate / 2;
};

std::string Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz_film_copy.XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        return std::string(name);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    av_log_set_level(AV_LOG_QUIET);
    const std::string film = Folder() + "/film";
    const std::string copy = Folder() + "/copy.mkv";
    FILE* f = std::fopen(film.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    ShortVoice voice;
    const std::atomic<bool> never{false};
    bool copied = false;
    const int fd = open(film.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    try {
        render::CopyFilm(films::FilmInFile(fd), film, copy, "cze", 0, voice, {}, never);
        copied = true;
    } catch (const rtl::Exception&) {
    }
    close(fd);
    struct stat st;
    // A copy that failed leaves nothing; one that succeeded is whole and named.
    if ((stat(copy.c_str(), &st) == 0) != copied)
        std::abort();
    unlink(copy.c_str());
    // No temporary file is left beside it either.
    DIR* folder = opendir(Folder().c_str());
    if (!folder)
        std::abort();
    while (const dirent* entry = readdir(folder))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != ".." && std::string(entry->d_name) != "film")
            std::abort();
    closedir(folder);
    return 0;
}
