// `kavenor --silence`, `--repeat`, `--pause` and `--resume`: a call to the running program, with no
// window, voice or player of this process's own.
#include "remote/Call.h"
#include "remote/Remote.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace remote {

namespace {

struct Command {
    const char* option;
    const char* method;
};

constexpr Command kCommands[] = {
    {"--silence", "Silence"},
    {"--repeat", "Repeat"},
    {"--pause", "Pause"},
    {"--resume", "Resume"},
};

const Command* Find(const char* argument)
{
    for (const Command& command : kCommands)
        if (std::strcmp(argument, command.option) == 0)
            return &command;
    return nullptr;
}

} // namespace

bool WantsCommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (Find(argv[i]))
            return true;
    return false;
}

int RunCommand(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("kavenor: --silence, --repeat, --pause a --resume se zadávají samy, bez dalších argumentů.\n",
                   stderr);
        return 2;
    }
    const QCoreApplication app(argc, argv);
    return CallRunning(Find(argv[1])->method);
}

} // namespace remote
