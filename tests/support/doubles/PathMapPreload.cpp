// Loaded into the real program by a test (LD_PRELOAD): before the program starts, the mappings
// named in KAVENOR_TEST_PATH_MAP ("path=target", one a line) go into its path map, so the test
// decides what the program finds at a fixed path while the program itself reads no setting.
#include "platform/win32/Windows.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

__attribute__((constructor)) void MapPathsForTest()
{
    const char* map = std::getenv("KAVENOR_TEST_PATH_MAP");
    if (map) {
        std::istringstream lines(map);
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals != std::string::npos)
                win32::MapPath(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    // Programs the program starts find no path map to enter.
    unsetenv("LD_PRELOAD");
    unsetenv("KAVENOR_TEST_PATH_MAP");
}

} // namespace
