#pragma once

#include <string>

// The tools, tests and fuzz targets run the processor, which installs its user folder under
// ~/Documents when it is constructed: each runs it in a HOME of its own so that the developer's
// own folder is never read or written.
namespace privatehome
{
// A new empty folder named `prefix`-XXXXXX below $TMPDIR (else /tmp); empty when none can be made.
std::string makeTemporaryFolder (const char* prefix);

// Makes `folder` the HOME of this process, and drops the variables that would move the user
// folder elsewhere (XDG_DOCUMENTS_DIR and its neighbours).
void useAsHome (const std::string& folder);
} // namespace privatehome
