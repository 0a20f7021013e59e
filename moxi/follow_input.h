// Standard input restored as it arrives, beside the build that writes it and
// the table: each line as soon as its LF has come, everything restored written
// out whenever the input would wait, and the table read again, when it has
// changed, before a placeholder whose number has no record is restored.
#pragma once

#include "moxi/followed_table.h"

namespace moxi {

void restore_input_following(FollowedTable& followed);

}  // namespace moxi
