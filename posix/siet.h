// SPDX-License-Identifier: MIT
// Requests to a score server over HTTP or HTTPS, with cpp-httplib.
#pragma once

#include <string>

#include "svet/svet.h"

// Requests below `url` (http://host[:port][/path], or https://), each with
// bounded time to connect, to send and to answer.
Siet http(const std::string &url);
