/*
 * Defines the shared log object and its two empty print overloads.
 */
#include "foundation/debug_log.h"

CDebugLog gDebugLog;

void CDebugLog::Printf(const char*, ...) {}
void CDebugLog::Printf(const CUtilString&, ...) {}
