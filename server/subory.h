// SPDX-License-Identifier: MIT
// The page's folder as static files: GET and HEAD, one range at most, a
// path that can't leave the folder (a link the operator put in it is
// followed).
#pragma once

#include <string>

#include "server/http.h"

// The file `z` asks for below `koren`; false when there is none.
bool subor(const std::string &koren, const Ziadost &z, Odpoved &o);
