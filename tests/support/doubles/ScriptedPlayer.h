// A player's window played out by the test, served in the window registry under the player's
// class: it answers the player's commands with set replies and shows up after a set number of
// looks, or never.
#pragma once

#include "platform/win32/Windows.h"

#include <functional>
#include <memory>
#include <set>

class ScriptedPlayerWindow : public win32::Window {
public:
    bool exists = true;
    int32_t position = 0;
    uint32_t status = 0;
    int positionQueries = 0;
    int playCommands = 0;
    int raised = 0;
    // Commands it never answers, as a hung player.
    std::set<win32::WPARAM> unanswered;
    // Runs while a command waits for its answer, as the program's window does with a slow
    // player: the program's handlers may run in it.
    std::function<void()> whileAnswering;
    // Whether it tells its news, as a real player does; what it was asked to tell them to.
    bool tellsNews = false;
    win32::WindowNews news;

    bool Exists() const override { return exists; }
    std::optional<win32::LRESULT> HandleMessage(win32::UINT message, win32::WPARAM command,
                                                win32::LPARAM, std::chrono::milliseconds) override;
    bool BringToFront() override;
    bool Follow(win32::WindowNews told) override;
};

class ScriptedPlayerClass {
public:
    // Registers itself as the finder of `className`; removes the class again when destroyed.
    explicit ScriptedPlayerClass(const char* className);
    ~ScriptedPlayerClass();
    ScriptedPlayerClass(const ScriptedPlayerClass&) = delete;
    ScriptedPlayerClass& operator=(const ScriptedPlayerClass&) = delete;

    // The window shows up once this holds and `looks` more searches have found nothing. With
    // no condition set it waits for nothing but the looks.
    void AppearAfter(int looks, std::function<bool()> condition = {});
    void NeverAppear() { appearsAfter_ = -1; }

    int Looks() const { return looks_; }
    const std::shared_ptr<ScriptedPlayerWindow>& Window() const { return window_; }

private:
    std::shared_ptr<win32::Window> Find();

    std::string className_;
    std::shared_ptr<ScriptedPlayerWindow> window_ = std::make_shared<ScriptedPlayerWindow>();
    std::function<bool()> condition_;
    int appearsAfter_ = 0;
    int looks_ = 0;
    int looksSinceCondition_ = 0;
};
