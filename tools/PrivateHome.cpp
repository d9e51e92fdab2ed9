/*
 * Gives a process a fresh temporary folder and makes it the HOME that the user folder is resolved
 * from.
 */
#include "tools/PrivateHome.h"

#include <cstdlib>

namespace privatehome
{
std::string makeTemporaryFolder (const char* prefix)
{
    const char* tmp = std::getenv ("TMPDIR");
    // mkdtemp replaces the six Xs in place, so pattern becomes the new folder's path.
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    return ::mkdtemp (pattern.data()) != nullptr ? pattern : std::string();
}

void useAsHome (const std::string& folder)
{
    ::setenv ("HOME", folder.c_str(), 1);
    for (auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR" })
        ::unsetenv (name);
}
} // namespace privatehome
