// SPDX-License-Identifier: MIT
// libFuzzer: whole games on arbitrary input, the table in memory.
#include <cstdint>
#include <string_view>

#include "tests/spolocne/skuska.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    skus({reinterpret_cast<const char *>(data), size});
    return 0;
}
