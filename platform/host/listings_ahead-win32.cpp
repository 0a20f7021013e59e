#include "platform/host/listings_ahead.h"

// Windows lists a directory by its path in one search: nothing to read ahead.
void set_listings_ahead_rules(AheadRules) {}

void set_listings_ahead(bool) {}

bool start_listings_ahead(int) { return false; }

void read_listings_for_the_walk() {}

void stop_listings_ahead() {}

void restart_listings_ahead() {}

bool take_listing_read_ahead(int, std::vector<ListedEntry>&, int&) { return false; }

void forget_listings_ahead() {}

std::size_t listings_taken_ahead() { return 0; }
