// SPDX-License-Identifier: MIT
#include "posix/prijate.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

uint64_t prijate(int fd) {
    tcp_info i{};
    socklen_t n = sizeof i;
    // The kernel sets `n` to the length it filled; an older one may stop before this field, which
    // then isn't used.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &i, &n) != 0 ||
        n < offsetof(tcp_info, tcpi_bytes_received) + sizeof i.tcpi_bytes_received)
        return 0;
    return i.tcpi_bytes_received;
}
