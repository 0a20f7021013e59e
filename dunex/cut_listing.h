// A large file listed on every core: cut at LF boundaries into pieces, each
// counted and then listed by a worker into a buffer of its own, the buffers
// written in file order, so that the rows are the bytes one thread writes.
#pragma once

#include <cstdint>

#include "dunex/numbered_display.h"
#include "dunex/option_scan.h"
#include "platform/text_stream.h"

namespace dunex {

// Whether a file of size bytes is listed in pieces under options: a file of
// several pieces, listed blockwise, where the host gives more than one CPU.
bool lists_in_pieces(std::uint64_t size, const ListingOptions& options, const ListingState& state);

// Lists the file open in state.stream, as large as its version (taken once)
// says (its header written, its pages started), in pieces on worker threads;
// the bytes past that size are not read. A piece that finds the file shorter, or a file whose
// size or change time differ after the pieces, is reported: its listing may
// hold two versions of it. A read that fails ends the listing there, reported.
void list_in_pieces(ListingState& state, const FileVersion& version, const ListingOptions& options);

// The bytes of the pieces a file is cut into (a quarter of the pieces vimro
// counts: the rows are about 1.4 times the bytes, and every worker holds one).
std::uint64_t listing_piece_bytes();

}  // namespace dunex
