/*
 * Stands in for a player: the window answers commands from values the test sets, and the class
 * object hands that window out when the registry searches for it. Each search goes through Find,
 * which applies the script of AppearAfter or NeverAppear.
 */
#include "support/doubles/ScriptedPlayer.h"

#include "player/bsp.h"

std::optional<win32::LRESULT> ScriptedPlayerWindow::HandleMessage(win32::UINT message,
                                                                  win32::WPARAM command,
                                                                  win32::LPARAM,
                                                                  std::chrono::milliseconds)
{
    if (message != bsp::WM_BSP_CMD)
        return 0;
    if (whileAnswering)
        whileAnswering();
    if (command == bsp::BSP_Play)
        ++playCommands; // taken, answered or not
    // An empty result means no answer came; by now the callback has run and a play command has
    // been counted.
    if (unanswered.count(command))
        return std::nullopt;
    switch (command) {
    case bsp::BSP_GetMovPos:
        ++positionQueries;
        return position;
    case bsp::BSP_GetStatus:
        return status;
    default:
        return 0;
    }
}

bool ScriptedPlayerWindow::BringToFront()
{
    ++raised;
    return true;
}

bool ScriptedPlayerWindow::Follow(win32::WindowNews told)
{
    if (!tellsNews)
        return false;
    news = std::move(told);
    return true;
}

ScriptedPlayerClass::ScriptedPlayerClass(const char* className) : className_(className)
{
    // The finder holds this object's address, so the destructor must take it out of the registry.
    win32::RegisterWindowClass(className_, [this] { return Find(); });
}

ScriptedPlayerClass::~ScriptedPlayerClass()
{
    win32::RegisterWindowClass(className_, nullptr);
}

void ScriptedPlayerClass::AppearAfter(int looks, std::function<bool()> condition)
{
    appearsAfter_ = looks;
    condition_ = std::move(condition);
}

std::shared_ptr<win32::Window> ScriptedPlayerClass::Find()
{
    ++looks_;
    if (appearsAfter_ < 0 || (condition_ && !condition_()))
        return nullptr;
    // Searches made before the condition holds do not count here: with 2 looks, the first two
    // after it find nothing and the third gets the window.
    if (looksSinceCondition_++ < appearsAfter_)
        return nullptr;
    return window_;
}
