// The program's one contact with the speech engine. Every failing engine call raises an error
// carrying its result code.
#pragma once

#include <cstdint>
#include <string>

namespace speech {

// Creates the audio destination and the voice enumerator, lists its voices into the main
// window's voice list and keeps the first voice's description. Voices the enumerator gets later
// are added to the end of the list as they arrive.
void LoadVoices();

// Keeps the description of the voice at this position of the enumeration in SelectedModeInfo.
// A position with no voice (below 0, or past the end) keeps an empty description: no name and
// a null mode identifier, which no engine selects.
void FetchModeInfo(int32_t index);

// Makes the speaking object for the kept voice, has it confirm the choice and fetches its
// attributes object.
void SelectVoice();

// Queues a text for the selected voice and returns at once.
void SpeakText(const std::string& text);

// Passes a control tag such as "\Spd=150\" to the voice; it applies to what is queued after it.
void InjectTag(const std::string& tag);

// Discards all queued and sounding speech.
void StopSpeech();

// Releases the engine objects at the program's end, in the engine's order: attributes, audio
// destination, voice enumerator, speaking object.
void ReleaseSpeechEngine();

} // namespace speech
