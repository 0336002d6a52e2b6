// SPDX-License-Identifier: MIT
// libFuzzer: whole games on arbitrary input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <stdlib.h>

#include "tests/skuska.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string adresar = [] {
        std::string vzor = "/tmp/vandrola-fuzz-XXXXXX";
        if (!mkdtemp(vzor.data())) std::abort();
        return vzor;
    }();
    skus({reinterpret_cast<const char *>(data), size}, adresar);
    return 0;
}
