// The simulator's build of the script hands each native call over whole to the stand-in linked
// into the same program (see host/native_transport.h, where the transport is declared; this library
// defines its host and wait). Only wobblemere_script_whole is compiled so; the game's host never
// sees a whole call.
#pragma once

#ifndef WOBBLEMERE_WHOLE_NATIVE_CALLS
#error "whole native calls are for code built with wobblemere_script_whole (WOBBLEMERE_WHOLE_NATIVE_CALLS)"
#endif

#include "host/native_transport.h"
