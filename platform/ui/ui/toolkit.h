// The whole toolkit in one include.
#pragma once

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/geometry.h"
#include "ui/graphics_context.h"
#include "ui/key_codes.h"
#include "ui/rtf_reader.h"
#include "ui/run_loop.h"
#include "ui/tab_view.h"
#include "ui/text_view.h"
#include "ui/view.h"
#include "ui/window.h"
