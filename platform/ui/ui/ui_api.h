// Everything the toolkit offers is exported from its shared library; the
// modules that use it are built with hidden visibility.
#pragma once

#define UI_API __attribute__((visibility("default")))
