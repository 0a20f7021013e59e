// Inside the platform only: one open for a path of several components below a
// directory's descriptor, following no link on the way and never leaving it.
#pragma once

// -1 with errno ENOSYS where the host has no such open: the caller then opens
// the directories one by one.
int open_beneath(int directory_fd, const char* relative, int flags);
