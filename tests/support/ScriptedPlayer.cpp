/*
 * Registers one shared scripted window as the player's class, which must precede looking up its
 * handle.
 */
#include "support/ScriptedPlayer.h"

#include "player/PlayerLink.h"

std::shared_ptr<ScriptedPlayer> ScriptedPlayer::Install()
{
    auto window = std::make_shared<ScriptedPlayer>();
    win32::RegisterWindowClass("BSPlayer", [window] { return window; });
    player::PlayerWindow = win32::FindWindowA("BSPlayer", nullptr);
    return window;
}
