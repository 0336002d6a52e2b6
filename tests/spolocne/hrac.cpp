// SPDX-License-Identifier: MIT
#include "tests/spolocne/hrac.h"

#include "nahravka/nahravka.h"

#include "topten/zaznam.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Puts a scripted player in place of the terminal so that whole dialogues run in memory. pripoj
// points the console's reading and writing at a Terminal, and the runners then play a phase, a
// game or just the ending and hand back what was printed. Input is either typed in full beforehand
// or asked from a callback when the typed part runs out; rozumny answers such calls from the
// prompt that ends the output. The console's callbacks refer to the Terminal, so it has to outlive
// every read and write made through them.
void pripoj(Konzola &k, Terminal &t) {
    k.citaj = [&t](char *buf, size_t n) -> long {
        // With the default limit of 100000 the 100001st read throws, so a dialogue that repeats
        // its question for ever ends the test instead of hanging it.
        if (++t.citani > t.najviac)
            throw std::runtime_error("the game asked for input " + std::to_string(t.najviac) +
                                     " times: caught in a loop");
        if (t.poz == t.vstup.size() && t.hrac) {
            t.vstup += t.hrac(t.von);
        }
        // At most one line goes out per read, so later lines stay in the terminal. Typed "a\nb"
        // with a large buffer gives 2 bytes, then 1, then 0, the end of input; a line longer than
        // n is split over several reads.
        size_t koniec = t.vstup.find('\n', t.poz);
        koniec = koniec == std::string::npos ? t.vstup.size() : koniec + 1;
        size_t dlzka = std::min(n, koniec - t.poz);
        std::memcpy(buf, t.vstup.data() + t.poz, dlzka);
        t.poz += dlzka;
        return static_cast<long>(dlzka);
    };
    k.zapis = [&t](const char *buf, size_t n) {
        t.von.append(buf, n);
        return true;
    };
}

void dane(Hra &h, std::initializer_list<std::pair<int, int>> draws) {
    h.r.dane = true;
    h.r.poradie.assign(draws.begin(), draws.end());
}

std::string faza(Hra &h, const std::string &vstup, const std::function<void(Hra &)> &f) {
    Terminal t{vstup};
    pripoj(h.k, t);
    f(h);
    // Added to the console's own buffer before the flush, so the mark lands after whatever the
    // phase printed last.
    if (h.k.dosiel) h.k.von += "<EOF>";
    vyprazdni(h.k);
    return t.von;
}

std::string zahraj(Hra &h, const std::string &vstup, long long seed) {
    Terminal t{vstup};
    pripoj(h.k, t);
    h.hodinky = [seed] { return seed; };
    hraj(h);
    return t.von;
}

std::string nevycitane(const Hra &h, const Terminal &t) {
    // Bytes the console has taken but not used come first, since they were typed before those
    // still in the terminal.
    return h.k.vstup.substr(h.k.poz) + t.vstup.substr(t.poz);
}

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stdlib.h>

Adresar::Adresar() {
    std::string vzor = (std::filesystem::temp_directory_path() / "vandrola-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable buffer; vzor names the real directory
    // only after this call.
    if (!mkdtemp(vzor.data())) throw std::runtime_error("mkdtemp");
    cesta = vzor;
}

Adresar::~Adresar() {
    std::error_code e;
    // The error_code form reports a failed removal without throwing, which would end the program
    // from a destructor.
    std::filesystem::remove_all(cesta, e);
}

std::string obsah(const std::string &cesta) {
    std::ifstream f(cesta, std::ios::binary);
    if (!f) return "<none>";
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void zapis_subor(const std::string &cesta, const std::string &data) {
    std::ofstream(cesta, std::ios::binary) << data;
}

std::string rozumny(const Hra &h, const std::string &von) {
    const Stav &s = h.s;
    const Den &d = h.d;
    // The prompts' ends in the game's language, and its letters.
    const bool en = h.k.jazyk->kod == std::string("en");
    auto konci = [&](const std::string &sk, const std::string &anglicky) {
        return von.ends_with(en ? anglicky : sk);
    };
    const Pismena &p = h.k.jazyk->pismena;
    const std::string ano(1, p.ano), nie = "n";
    const std::string hodin = std::to_string(d.hodiny);
    // 2999 in cash and bank together counts as poor, 3000 does not.
    const bool chudobny = s.hotovost + s.banka < 3000;
    if (konci("Koľko si vezmeš? > ", "How much will you take? > "))
        return std::to_string(s.banka) + "\n";
    if (konci("Chceš nájsť bankomat ?(A/N) > ", "Do you want to find an ATM ?(Y/N) > "))
        return s.hotovost < 2500 && s.banka > 500 ? ano + "\n" : nie + "\n";
    if (konci("Budeš dnes aj pracovať? (A/N) > ", "Will you work today as well? (Y/N) > "))
        return chudobny || (!d.vlak && !d.bus) ? (en ? "yes\n" : "ano\n") : (en ? "no\n" : "nie\n");
    if (konci("venovať? (1 - " + hodin + ") > ", "give it? (1 - " + hodin + ") > "))
        return hodin + "\n";
    if (konci("(B/H) > ", "(B/C) > ")) return en ? "c\n" : "h\n";
    // Has to be tested before the means below: a Slovak "(A/N) > " also ends in "N) > " and would
    // get a means letter for an answer.
    if (konci("kilometrík? (A/N) > ", "kilometre or two? (Y/N) > "))
        return d.vlak || d.bus ? ano + "\n" : nie + "\n";
    // The means: the cheaper fare of what runs. The fare-dodging question
    // ends as the Slovak menu does, "(A/N) > ", and so is answered with a
    // means letter, which declines it: in English too, to play the same game.
    if (konci("N) > ", "F) > ") || (en && von.ends_with("without a ticket? (Y/N) > "))) {
        // At equal fares the train wins; the letter for legs is left for a day with neither train
        // nor bus.
        if (d.vlak && (!d.bus || d.vlakcena <= d.buscena)) return std::string(1, p.vlak) + "\n";
        return std::string(1, d.bus ? p.bus : p.nohy) + "\n";
    }
    if (konci("pôjdeš? (1 - " + hodin + ") > ", "go this way? (1 - " + hodin + ") > "))
        return hodin + "\n";
    if (konci("ctené meno: ", "honoured name here: ")) return "Automat\n";
    return "\n";
}

Skoncene skonci(const Sklad &sklad, const std::string &vstup, long long d, long long p) {
    Hra h;
    Terminal t{vstup};
    pripoj(h.k, t);
    Koniec v = koniec(h.k, sklad, d, p);
    if (v.koniec_vstupu) h.k.von += "<EOF>";
    vyprazdni(h.k);
    return {t.von, nevycitane(h, t), v.chyba};
}

// The bytes are held by a shared pointer that the stores from sklad() also get, so obsah() shows
// what a game saved through them.
Pamat::Pamat(std::optional<std::string> data)
    : bajty(std::make_shared<std::optional<std::string>>(std::move(data))) {}

Sklad Pamat::sklad() const {
    return pamatovy(bajty);
}

std::string Pamat::obsah() const {
    return bajty->value_or("<none>");
}

Zaznamenana zaznamenaj(const std::string &stara_tabulka) {
    Pamat dir(stara_tabulka);
    Hra h;
    h.sklad = dir.sklad();
    Terminal t;
    long long citania = 0;
    t.hrac = [&](const std::string &von) {
        ++citania;
        return rozumny(h, von);
    };
    pripoj(h.k, t);
    h.hodinky = [] { return SEED; };
    hraj(h);
    return {t.vstup, t.von, dir.obsah(), h.s.den, h.k.zapisy, citania};
}

std::string stara_tabulka() {
    Tabulka t = z_obrazu({});
    const char *mena[] = {"Prvy", "Druhy", "Treti"};
    for (int i = 0; i < 3; ++i) {
        t.meno[i] = mena[i];
        t.dni[i] = static_cast<int16_t>(50 + 20 * i);
    }
    return obraz(t);
}

Nahrata nahraj_hru(uint32_t seed, const std::string &meno, const Jazyk &j) {
    Hra h;
    h.k.jazyk = &j;
    Pamat tabulka;
    Terminal t;
    t.hrac = [&h, &meno](const std::string &von) {
        std::string r = rozumny(h, von);
        // Only the answer to the name prompt is swapped for `meno`; the other answers stay
        // rozumny's.
        return r == "Automat\n" ? meno + "\n" : r;
    };
    pripoj(h.k, t);
    std::string z = hlavicka(seed, false, j);
    // One writer serves both the console's recording and the store's, so their lines join in z in
    // the order they are made.
    Zapis zapis = [&z](const std::string &r) { z += r; };
    int64_t ms = 0;
    // This clock moves only when asked, giving 100, 200, 300 ms, so the recorded times do not
    // depend on the machine's speed.
    nahravaj(
        h.k, [&ms] { return ms += 100; }, zapis);
    h.sklad = nahravany(tabulka.sklad(), zapis);
    h.semienko = seed;
    hraj(h);
    return {z, t.vstup, h.s.den, h.s.hotovost + h.s.banka};
}
