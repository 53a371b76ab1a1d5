// Tests and benchmarks link the media's code into themselves.
#include "media/Media.h"

namespace media {

const Media& Loaded()
{
    return *kavenor_media();
}

} // namespace media
