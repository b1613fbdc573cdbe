#pragma once

// Names from scripts, archives and "default.ini" use backslashes, CP932 and any letter case.
// They are resolved inside the game folder (the current folder): backslash to slash (the second
// byte of a double-byte character is not a separator), CP932 to UTF-8, then a case-insensitive
// match per path component. A name that would leave the folder is refused: it resolves to nothing,
// and GamePathRefused tells the refusal from a missing file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// Whether the name is refused because it would leave the game folder: an absolute name, a drive
// letter or a ".." component.
bool GamePathRefused(std::string_view cp932_name);

// The host path (UTF-8, relative to the current folder or absolute inside it) of an existing
// entry, or nullopt when no entry matches or the name leaves the game folder. `link_leads_out`,
// when given, tells whether the entry is there but its links lead out of the folder.
std::optional<std::string> GamePathResolve(std::string_view cp932_name,
                                           bool* link_leads_out = nullptr);

// The host path where a new file of this name is to be created: existing components are matched
// case-insensitively, the missing tail is kept as given. nullopt when the name leaves the folder
// (`link_leads_out` as for GamePathResolve).
std::optional<std::string> GamePathForCreate(std::string_view cp932_name,
                                             bool* link_leads_out = nullptr);

// Host paths of the entries that a name matches whose last component may hold the wildcards '*'
// and '?' (any run, any one character; "*.*" matches every name), without regard to case, in
// byte order. A name without wildcards matches like GamePathResolve.
std::vector<std::string> GamePathMatch(std::string_view cp932_pattern);

}  // namespace tarn
