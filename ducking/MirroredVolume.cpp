#include "ducking/MirroredVolume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ducking {

namespace {

// Players report their volume as a fraction, rounded: VLC's reads 0.629959 for 41285.
constexpr double kSameLevel = 0.005;
// A stream lowered by less than this shows nothing a player's volume could be told apart by.
constexpr double kLoweredEnough = 0.02;

} // namespace

bool ShowsLoweredLevel(double playerVolume, const pa_cvolume& user, const pa_cvolume& set)
{
    if (set.channels == 0 || user.channels != set.channels)
        return false;
    const double shown = double(pa_cvolume_max(&set)) / PA_VOLUME_NORM;
    const double own = double(pa_cvolume_max(&user)) / PA_VOLUME_NORM;
    return own - shown > kLoweredEnough && std::abs(playerVolume - shown) <= kSameLevel;
}

pa_cvolume LevelMeant(const pa_cvolume& user, const pa_cvolume& set, const pa_cvolume& stepped)
{
    if (user.channels != set.channels || stepped.channels != set.channels)
        return stepped;
    pa_cvolume meant = user;
    for (uint8_t i = 0; i < user.channels; ++i) {
        const int64_t moved = int64_t(user.values[i]) + int64_t(stepped.values[i]) - int64_t(set.values[i]);
        const int64_t ceiling = std::max<int64_t>(PA_VOLUME_NORM, user.values[i]);
        meant.values[i] = static_cast<pa_volume_t>(std::clamp<int64_t>(moved, PA_VOLUME_MUTED, ceiling));
    }
    return meant;
}

} // namespace ducking
