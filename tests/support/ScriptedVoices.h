// A speech engine played out by the test, registered in the COM class registry in place of the
// real one: an audio destination and a voice enumerator that lists the voices it is given.
// Creating either object can be refused, as when the engine is not installed.
#pragma once

#include "platform/com/Com.h"

#include <string>
#include <vector>

class ScriptedVoices {
public:
    // Registers both classes; the destructor removes them again.
    explicit ScriptedVoices(std::vector<std::string> names);
    ~ScriptedVoices();
    ScriptedVoices(const ScriptedVoices&) = delete;
    ScriptedVoices& operator=(const ScriptedVoices&) = delete;

    // From now on creating either object fails with this code.
    void RefuseCreation(com::HRESULT code) { refusal_ = code; }

private:
    std::vector<std::string> names_;
    com::HRESULT refusal_ = com::S_OK;
};
