// The text-to-speech engine on espeak-ng and the sound server, as the program's COM classes.
#pragma once

namespace sapi {

// Registers the audio destination and the voice enumerator with COM, and the messages of the
// engine's own result codes.
void RegisterSpeechEngine();

} // namespace sapi
