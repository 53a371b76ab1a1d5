// The engine objects and the description of the voice last chosen: program-wide, empty at start.
#pragma once

#include "speech/Speech.h"

namespace speech {

extern com::ComPtr<IAudioMultiMediaDevice> AudioDest;
extern com::ComPtr<ITTSEnumA> VoiceEnum;
extern com::ComPtr<ITTSCentralA> TTSCentral;
extern com::ComPtr<ITTSAttributesA> TTSAttributes;

// The program's own heap copy of one mode description; null until the first fetch.
extern TTSMODEINFOA* SelectedModeInfo;

} // namespace speech
