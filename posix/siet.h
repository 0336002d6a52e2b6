// SPDX-License-Identifier: MIT
// Requests to a score server over HTTP or HTTPS, with cpp-httplib.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "svet/svet.h"

// Requests below `url` (http://host[:port][/path], or https://), each with
// bounded time to connect, to send and to answer; `caka` is told each whole
// second a request has waited (counting its earlier try), from beside it.
Siet http(const std::string &url, std::function<void(int64_t ms)> caka = {});

// Streams below `url`, each read by a thread of its own as it comes.
Prudy prudy(const std::string &url);
