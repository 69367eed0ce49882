// The plain functions the host calls: one per callback of the output
// modules, and the death hook. Each finds its module object again through
// the host's data, writes the callback's name to standard output and calls
// the operation of the same name; nothing thrown gets past them.
#pragma once

#include "hostsdk/ae_io.h"

// Fills a zeroed table with the 22 callbacks.
void AEExportFillCallbacks(AEIO_FunctionBlock* block);

A_Err AEExportDeathHook(AEGP_GlobalRefcon pluginRefcon, AEGP_DeathRefcon refcon);
