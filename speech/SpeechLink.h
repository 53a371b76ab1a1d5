// The program's one contact with the speech engine.
#pragma once

#include <string>

namespace speech {

// Queues a text for the selected voice and returns at once; raises on failure.
void SpeakText(const std::string& text);

} // namespace speech
