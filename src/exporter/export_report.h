// What an export tells the host when it fails, and the refusals it can make
// before anything is written. The result codes say that the export failed;
// the words, handed to the host's error suite, say which file or setting
// and why.
#pragma once

#include <cstdint>
#include <string>

#include "exporter/exporter_instance.h"

// Hands the words to the host's error suite (when the host offers one) and
// returns the result.
int32_t TellFailure(const ExporterInstance* in, uint32_t pluginID, int32_t result,
                    const std::string& words);

// The name of frame file `number` of an image-sequence export: folder "/"
// name, the number written at least `width` digits wide, "." extension. A
// number that outgrows the width keeps its digits (roll99, roll100)
// rather than wrapping onto names earlier in the order.
std::wstring SequenceFrameName(const std::wstring& folder, const std::wstring& name, int64_t number,
                               int width, const std::wstring& extension);

// Whether an image-sequence export can make the files it will write: every
// frame file and the side-car named after the first must be new (a create
// never replaces) and every name, with its temporary form, must fit the
// file system. False with the first refusal noted in words.
bool SequenceTargetsFree(const std::wstring& folder, const std::wstring& name, int64_t start,
                         int64_t frames, int width, const std::wstring& extension);
