// Hooks for the tests only: the programs never call these.
#pragma once

// Like out_capture_begin, but the bytes are collected as a UTF-8 terminal
// would be sent them; out_capture_end ends it.
void out_capture_as_terminal_begin();
