// SPDX-License-Identifier: MIT
// The top-ten table of the page: the same 150 bytes, kept in the browser's
// storage for the origin, so that they outlive the tab and are shared by
// every tab that plays.
#pragma once

#include <string>

#include "topten/sklad.h"

// The store's calls on the in-memory file `cesta`, which mirrors the
// browser's copy: refreshed from it on every open and every lock, and put
// back into it by the flush under the exclusive lock, so that storage that
// refuses it fails the save. The locks are the browser's own (Web Locks),
// held across tabs; `cakanie` seconds is the longest wait (below 0: none).
Volania webove(const std::string &cesta, double cakanie);
