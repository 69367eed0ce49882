// The output path of a render as the media writers take it: the host's
// path (UTF-16, in its own style) as POSIX UTF-8, split into the folder
// and the clip name.
#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8; false for an unpaired surrogate (it would name another
// file than the one the user chose).
bool AEExportUtf16ToUtf8(std::u16string_view in, std::string* out);

// "/Users/x/out/shot.dpx" gives the folder "/Users/x/out/" (with its
// slash) and the clip name "shot": the name without its extension, found
// by its last dot (a name without a dot, or whose only dot starts it, is
// kept whole). False for an empty path, one ending in "/", or an empty
// clip name.
bool AEExportSplitPath(std::string_view path, std::string* folder, std::string* clip);

// The clip name of a sequence whose output name holds the host's run of
// frame-number marks ("shot_[#####]", its frames shot_00000.dpx, ...): the
// name without the run and one "_" before it, as the frames' clip is
// named ("shot"); the sequence's sound and its readers go by that name. A
// name without a run, or of nothing but one, is kept.
std::string AEExportSequenceClipName(std::string_view clip);
