// SPDX-License-Identifier: MIT
// Requests to the score server that serves the page, with the browser's
// fetch: bounded and with their wait told, by the page.
#pragma once

#include <string>

#include "svet/svet.h"

// Requests below `url`, the page's own address.
Siet fetch(const std::string &url);
