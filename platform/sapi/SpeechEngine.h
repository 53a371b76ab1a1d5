// The text-to-speech engine on espeak-ng and the sound server, as the program's COM classes.
#pragma once

#include <functional>

namespace sapi {

// Registers the audio destination and the voice enumerator with COM, espeak-ng and Speech
// Dispatcher as the rows of the voice engines' table, and the messages of the engine's own result
// codes.
void RegisterSpeechEngine();

// Speech Dispatcher's voices are listed a moment after espeak-ng's. The handler runs on the UI
// thread when they arrive at a voice enumerator that is still held; its Next then gives them
// after the voices it gave before.
void OnVoicesAdded(std::function<void()> handler);

} // namespace sapi
