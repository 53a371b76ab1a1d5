// The program's own way to the media: the module beside the program (the build's folder) or
// where the installed program keeps it, relative to the program's own folder, never a folder
// the current directory or the environment could name.
#include "media/Media.h"
#include "platform/rtl/SysUtils.h"

#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace media {

namespace {

constexpr const char* kModule = "kavenor-media.so";

const Media* Load()
{
    const std::string folder = rtl::ProgramFolder();
    if (folder.empty())
        return nullptr;
    for (const std::string& candidate : {folder, folder + KAVENOR_MEDIA_FROM_BIN + "/"}) {
        const std::string module = candidate + kModule;
        if (access(module.c_str(), R_OK) != 0)
            continue;
        // Never closed: what it made lives as long as the program.
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        const auto entry = reinterpret_cast<const Media* (*)()>(dlsym(handle, "kavenor_media"));
        return entry ? entry() : nullptr;
    }
    return nullptr;
}

} // namespace

const Media& Loaded()
{
    static std::once_flag once;
    static const Media* media = nullptr;
    std::call_once(once, [] { media = Load(); });
    if (!media)
        throw rtl::Exception("Knihovny pro filmy (FFmpeg a Tesseract) nelze načíst; program je třeba přeinstalovat");
    return *media;
}

} // namespace media
