// SPDX-License-Identifier: MIT
// What a TCP socket has received so far, as the kernel counts it. Apart
// from the HTTP client, whose headers declare the socket's structs their own
// way.
#pragma once

#include <cstdint>

// The bytes received on `fd` since it connected; 0 where it can't be told.
uint64_t prijate(int fd);
