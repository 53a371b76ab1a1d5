/*
 * Storage the speech calls share: LoadVoices and FetchModeInfo fill what SelectVoice needs.
 */
#include "speech/TTSVar.h"

namespace speech {

com::ComPtr<IAudioMultiMediaDevice> AudioDest;
com::ComPtr<ITTSEnumA> VoiceEnum;
com::ComPtr<ITTSCentralA> TTSCentral;
com::ComPtr<ITTSAttributesA> TTSAttributes;
TTSMODEINFOA* SelectedModeInfo = nullptr;

} // namespace speech
