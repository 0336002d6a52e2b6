// SPDX-License-Identifier: MIT
// libFuzzer: whole games on arbitrary input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "tests/skuska.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string adresar = [] {
        // In memory, where a file costs next to nothing.
        std::string vzor = access("/dev/shm", W_OK) == 0 ? "/dev/shm/vandrola-fuzz-XXXXXX"
                                                         : "/tmp/vandrola-fuzz-XXXXXX";
        if (!mkdtemp(vzor.data())) std::abort();
        return vzor;
    }();
    skus({reinterpret_cast<const char *>(data), size}, adresar, false);
    return 0;
}
