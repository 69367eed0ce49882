// Path styles. The compositing host hands its modules paths in the
// platform's older style: the volume name first, then the folders and the
// file, separated by ':' ("Macintosh HD:Users:x:out:shot.dpx"). The file
// layer takes POSIX paths; these two calls turn one style into the other,
// as the operating system's URL services do.
//
// The start-up volume is the root ("/"); any other volume lies under
// "/Volumes". A ':' inside a POSIX name is a '/' inside an old-style name
// and the other way round. A trailing separator (a folder) is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::u16string_view kCfStartupVolumeName = u"Macintosh HD";

// length: the characters of the path (no terminator needed). False, with
// posix untouched, for an empty path and for an empty name between two
// separators (which would name a parent folder). A path starting with ':'
// is relative to the current folder.
bool CfHfsPathToPosix(const char16_t* hfs, size_t length, std::u16string& posix);

// False for an empty path. Repeated '/' count as one; a relative POSIX path
// gives a relative old-style path (starting with ':').
bool CfPosixPathToHfs(std::u16string_view posix, std::u16string& hfs);
