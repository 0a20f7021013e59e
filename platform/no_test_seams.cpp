// The seams of the installed programs: no test reaches in.
#include "platform/test_seams.h"

// Answers every seam with a constant or an empty body and keeps no state, so calls may come in any
// order.
bool seam_allocation_allowed() { return true; }

void seam_entry_found(const SearchRecord&) {}

std::size_t seam_text_block_bytes() { return 0; }

std::size_t seam_text_piece_bytes() { return 0; }

// The int behind the reference stays as the caller set it.
bool seam_text_read_fails(int&) { return false; }

void seam_piece_read(std::uint64_t) {}

void seam_file_write_step(FileWriteStep) {}

void seam_directory_open(std::string_view) {}

std::size_t seam_source_block_bytes() { return 0; }

void seam_listing_ahead_open(std::string_view) {}
