// SPDX-License-Identifier: MIT
// The top-ten table of the page: the same 150 bytes, kept in the browser's
// storage for the origin, so that they outlive the tab and are shared by
// every tab that plays.
#pragma once

#include "topten/sklad.h"

// The store on the browser's storage. A load reads the stored bytes (one
// consistent read); an update takes the browser's exclusive Web Lock for
// the table, held across tabs for as long as another tab saves, reads the
// bytes afresh, and writes them back before it lets the lock go, so that a
// save the storage refuses fails with the can't-write texts.
Sklad webovy();
