#pragma once

// The mode icons and the wait-skip test of the reading modes.

// ModeIconsUpdate and WaitSkipCheck are declared with the interpreter, which calls them.

#include "script/script_hooks.h"
