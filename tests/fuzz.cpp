// SPDX-License-Identifier: MIT
// libFuzzer: whole games on arbitrary input, the table in memory; the same
// bytes read as a recording, and a recording that reads verified.
#include <cstdint>
#include <string>
#include <string_view>

#include "nahravka/nahravka.h"
#include "tests/spolocne/skuska.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view bajty(reinterpret_cast<const char *>(data), size);
    skus(bajty);
    const Citanie c = precitaj(bajty);
    if (c.n) {
        std::string vstup;
        for (const Vstup &v : c.n->vstupy) vstup += v.bajty;
        over(c.n->seed, vstup);
    }
    return 0;
}
