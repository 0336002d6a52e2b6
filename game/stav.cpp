// SPDX-License-Identifier: MIT
#include "game/stav.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

// A test that gives draws its game does not ask for fails. Only tests give
// draws; a build without exceptions (the page) has none to give.
[[noreturn]] static void zle_dane(const std::string &preco) {
#if defined(__cpp_exceptions)
    throw std::logic_error(preco);
#else
    (void)preco;
    std::abort();
#endif
}

void randomize(Nahoda &r, long long sekundy) {
    r.stav = static_cast<uint32_t>(sekundy & 0xFFFF);
}

int random(Nahoda &r, int n) {
    if (r.dane) {
        if (r.poradie.empty()) zle_dane("random(" + std::to_string(n) + ") beyond the given draws");
        auto [m, v] = r.poradie.front();
        r.poradie.erase(r.poradie.begin());
        if (m != n || v < 0 || v >= n)
            zle_dane("random(" + std::to_string(n) + ") given as random(" + std::to_string(m) +
                     ") = " + std::to_string(v));
        return v;
    }
    r.stav = r.stav * 22695477u + 1u;
    int32_t x = static_cast<int32_t>((r.stav >> 16) & 0x7FFF);
    return static_cast<int>(x * n / 32768);
}
