// What an export tells the host when it fails, and the refusals it can make
// before anything is written. The result codes say that the export failed;
// the words, handed to the host's error suite, say which file or setting
// and why.
#pragma once

#include <cstdint>
#include <string>

#include "exporter/export_plan.h"
#include "exporter/exporter_instance.h"

// Hands the words to the host's error suite (when the host offers one) and
// returns the result.
int32_t TellFailure(const ExporterInstance* in, uint32_t pluginID, int32_t result,
                    const std::string& words);

// Whether an image-sequence export can make the files it will write: every
// frame file and the side-car named after the first must be new (a create
// never replaces) and every name, with its temporary form, must fit the
// file system. False with the first refusal noted in words.
bool SequenceTargetsFree(const FrameFileNames& names, int64_t frames);
