#include "topten/desat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "topten/zaznam.h"

namespace {

const char nenajdeny[] = "\nNemôžem nájsť ani vytvoriť súbor desat.txt...\n";

// One UTF-8 character as its code point, or -1 for bytes that are not UTF-8.
long znak_utf8(Konzola &k) {
    int b = znak(k);
    if (b < 0x80) return b;
    int dalsie;
    long c;
    if (b >= 0xC2 && b <= 0xDF) {
        dalsie = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        dalsie = 2;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        dalsie = 3;
        c = b & 0x07;
    } else {
        return -1;
    }
    for (int i = 0; i < dalsie; ++i) {
        int n = znak(k);
        if ((n & 0xC0) != 0x80) {
            vrat(k, n); // may be the line end that ends the name
            return -1;
        }
        c = c << 6 | (n & 0x3F);
    }
    if ((dalsie == 2 && c < 0x800) || (dalsie == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    return c;
}

bool zapis_cely(int fd, const std::string &data) {
    size_t hotovo = 0;
    while (hotovo < data.size()) {
        ssize_t n = ::write(fd, data.data() + hotovo, data.size() - hotovo);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        hotovo += static_cast<size_t>(n);
    }
    return true;
}

// Writes the table beside desat.txt and renames it over, so that the old
// table stays whole until the new one is complete on disk.
bool uloz(const Subor &subor, const std::string &cesta, const Tabulka &t, mode_t prava) {
    std::string vzor = cesta + ".XXXXXX";
    std::vector<char> docasny(vzor.begin(), vzor.end());
    docasny.push_back('\0');
    int fd = ::mkstemp(docasny.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, prava) == 0 && zapis_cely(fd, obraz(t)) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    auto premenuj = subor.premenuj ? subor.premenuj : std::rename;
    ok = ok && premenuj(docasny.data(), cesta.c_str()) == 0;
    if (!ok) ::unlink(docasny.data());
    return ok;
}

mode_t bezne_prava() {
    mode_t maska = ::umask(0);
    ::umask(maska);
    return 0666 & ~maska;
}

// The table from disk, a new default one, or none when desat.txt can be
// neither read nor created. Something other than a readable regular file
// is left alone.
std::optional<Tabulka> nacitaj(Konzola &k, const Subor &subor, const std::string &cesta,
                               mode_t &prava) {
    int fd = ::open(cesta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) return std::nullopt;
        Tabulka t = z_obrazu({});
        prava = bezne_prava();
        if (!uloz(subor, cesta, t, prava)) return std::nullopt;
        return t;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    prava = st.st_mode & 07777;
    std::string data(dlzka_suboru, '\0');
    size_t precitane = 0;
    while (precitane < data.size()) {
        ssize_t n = ::read(fd, data.data() + precitane, data.size() - precitane);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        precitane += static_cast<size_t>(n);
    }
    data.resize(precitane);
    if (::close(fd) != 0) text(k, "Subor desat.txt sa nepodarilo zavriet.");
    return z_obrazu(data);
}

void ukaz(Konzola &k, const Tabulka &t) {
    zmaz(k);
    text(k, "                      DESAŤ NAJLEPŠĺCH CESTOVATEĽOV\n\n");
    for (size_t i = 0; i < pocet_zaznamov; ++i) {
        // One byte a character, so the padding right-aligns by characters.
        std::string meno(10 - std::min<size_t>(t.meno[i].size(), 10), ' ');
        meno += z852(t.meno[i]);
        pis(k, "           %2d. %s  za %3d dní a ostalo mu %5ld peňazí...\n\n",
            static_cast<int>(i + 1), meno.c_str(), t.dni[i], static_cast<long>(t.penazi[i]));
    }
}

} // namespace

std::string meno(Konzola &k) {
    std::string m;
    while (m.size() < 10) {
        long c = znak_utf8(k);
        if (c == '\n') return m;
        m += static_cast<char>(do852(c));
    }
    // One more character: a line end is consumed, anything else is dropped
    // and the rest of its line stays pending.
    znak_utf8(k);
    return m;
}

void koniec(Konzola &k, const Subor &subor, int d, long p) {
    const std::string cesta = subor.adresar + "/desat.txt";
    mode_t prava = 0;
    std::optional<Tabulka> nacitana = nacitaj(k, subor, cesta, prava);
    if (!nacitana) {
        text(k, nenajdeny);
        return;
    }
    Tabulka &t = *nacitana;

    // An equal result never passes the entry already there.
    bool zmena = false;
    std::string m;
    for (size_t i = pocet_zaznamov; i-- > 0;) {
        if (!(t.dni[i] > d || (t.dni[i] == d && t.penazi[i] < p))) break;
        if (!zmena) {
            text(k, "Dostal si sa medzi desiatich najrýchlejších.\nMôžeš tu zanechať svoje ctené "
                    "meno: ");
            m = meno(k);
            zmena = true;
        }
        t.meno[i + 1] = t.meno[i];
        t.dni[i + 1] = t.dni[i];
        t.penazi[i + 1] = t.penazi[i];
        t.meno[i] = m;
        t.dni[i] = static_cast<int16_t>(d);
        t.penazi[i] = static_cast<int32_t>(p);
    }

    if (zmena && !uloz(subor, cesta, t, prava)) {
        text(k, "\nNie že by som ťa nemal v láske, ale nedá sa zapisovať do súboru "
                "desat.txt...\n");
        text(k, "Nehráš to z CD-čka?\n");
        freebuff(k);
    }
    ukaz(k, t);
}
