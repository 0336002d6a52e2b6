// SPDX-License-Identifier: MIT
#include "cli/volby.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

#include "konzola/text.h"

#ifndef VANDROLA_VERZIA
#error "VANDROLA_VERZIA comes from the project's version in CMake"
#endif

// How to add an option: its field in `Volby` (cli/volby.h); its entry in
// `dlhe` (and its letter in the short options, if it has one) and its case in
// `volby` below; its line in `pomoc`; what it does in `beh` (cli/beh.cpp),
// for every platform at once; a row in tests/cli/volby_test.cpp; its
// paragraph in both manual pages and the README.
namespace {

enum {
    SEED = 256,
    PREHRAJ,
    RYCHLOST,
    CAST,
    SERVER,
    ODOVZDAJ,
    SLEDUJ,
    POKRACUJ,
    VON,
    DNU,
    NAHRAD,
    DENNA,
    JAZYK
};

const option dlhe[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"scores", no_argument, nullptr, 's'},
    {"file", required_argument, nullptr, 'f'},
    {"seed", required_argument, nullptr, SEED},
    {"record", required_argument, nullptr, 'r'},
    {"replay", required_argument, nullptr, PREHRAJ},
    {"speed", required_argument, nullptr, RYCHLOST},
    {"cast", required_argument, nullptr, CAST},
    {"server", required_argument, nullptr, SERVER},
    {"submit", required_argument, nullptr, ODOVZDAJ},
    {"watch", no_argument, nullptr, SLEDUJ},
    {"resume", required_argument, nullptr, POKRACUJ},
    {"export-key", no_argument, nullptr, VON},
    {"import-key", no_argument, nullptr, DNU},
    {"force", no_argument, nullptr, NAHRAD},
    {"daily", no_argument, nullptr, DENNA},
    {"language", required_argument, nullptr, JAZYK},
    {nullptr, 0, nullptr, 0},
};

// The option as the player wrote it, for the message.
std::string meno_volby(char *const argv[]) {
    std::string arg = argv[optind - 1];
    if (arg.starts_with("--")) return arg.substr(0, arg.find('='));
    if (optopt > 0 && optopt < 128) return std::string("-") + static_cast<char>(optopt);
    return arg;
}

// What is wrong with an option getopt_long refused: an abbreviation of
// more than one, an argument given to one that takes none, or no such option.
std::string odmietnuta(char *const argv[]) {
    const std::string arg = argv[optind - 1];
    if (!arg.starts_with("--")) return "neznáma voľba '" + meno_volby(argv) + "'";
    const size_t rovna = arg.find('=');
    const std::string meno = arg.substr(2, rovna == std::string::npos ? rovna : rovna - 2);
    std::string mozne;
    const option *jedina = nullptr;
    int zhod = 0;
    for (const option *o = dlhe; o->name; ++o) {
        if (!std::string(o->name).starts_with(meno)) continue;
        if (meno == o->name) {
            jedina = o;
            zhod = 1;
            break;
        }
        jedina = o;
        ++zhod;
        mozne += std::string(mozne.empty() ? "" : ", ") + "--" + o->name;
    }
    if (zhod > 1) return "voľba '--" + meno + "' je nejednoznačná: " + mozne;
    if (zhod == 1 && rovna != std::string::npos && jedina->has_arg == no_argument)
        return "voľba '--" + std::string(jedina->name) + "' nechce argument";
    return "neznáma voľba '--" + meno + "'";
}

Volby zle(std::string chyba) {
    Volby v;
    v.co = Volby::Co::zle;
    v.chyba = std::move(chyba);
    return v;
}

} // namespace

Volby volby(int argc, char *const argv[]) {
    Volby v;
    if (argc > 0 && argv[0] && *argv[0]) v.program = argv[0];
    bool rychlost = false, sleduj = false, von = false, dnu = false;
    optind = 0; // a fresh scan, also for a second call
    opterr = 0; // the messages are the game's own, in Slovak
    for (;;) {
        int dlha = -1;
        int c = getopt_long(argc, argv, "+:hVsf:r:", dlhe, &dlha);
        if (c == -1) break;
        switch (c) {
        case 'h': v.co = Volby::Co::pomoc; break;
        case 'V': v.co = Volby::Co::verzia; break;
        case 's': v.co = Volby::Co::skore; break;
        case 'f':
            if (!*optarg) return zle("voľba --file chce meno súboru");
            v.subor = optarg;
            break;
        case SEED: {
            const auto n = cele(optarg, 0, 4294967295LL);
            if (!n)
                return zle(std::string("voľba --seed chce celé číslo od 0 do 4294967295, nie '") +
                           optarg + "'");
            v.seed = *n;
            break;
        }
        case 'r':
        case PREHRAJ:
        case CAST:
        case ODOVZDAJ:
        case POKRACUJ:
            // Named as written: the argument, empty, may be a word of its own.
            if (!*optarg)
                return zle("voľba '" + (dlha >= 0 ? "--" + std::string(dlhe[dlha].name) : "-r") +
                           "' chce meno súboru");
            (c == 'r'        ? v.nahraj
             : c == PREHRAJ  ? v.prehraj
             : c == ODOVZDAJ ? v.odovzdaj
             : c == POKRACUJ ? v.pokracuj
                             : v.cast) = optarg;
            break;
        case RYCHLOST: {
            char *koniec = nullptr;
            errno = 0;
            double x = std::strtod(optarg, &koniec);
            if (!(*optarg >= '0' && *optarg <= '9') || *koniec || errno || !(x >= 0 && x <= 1e6))
                return zle(std::string("voľba --speed chce číslo od 0 (hneď) do 1000000, nie '") +
                           optarg + "'");
            v.rychlost = x;
            rychlost = true;
            break;
        }
        case SERVER: {
            // An address of the world's table, and nothing a shell or a
            // request line could read as more.
            const std::string u = optarg;
            bool dobra = (u.starts_with("http://") || u.starts_with("https://")) &&
                         u.size() <= 2000 && u.find("://") + 3 < u.size();
            for (unsigned char c : u) dobra = dobra && c > 0x20 && c < 0x7f;
            if (!dobra)
                return zle("voľba --server chce adresu servera, http://… alebo https://…, nie '" +
                           u + "'");
            v.server = u;
            while (v.server.ends_with("/")) v.server.pop_back();
            break;
        }
        case SLEDUJ: sleduj = true; break;
        case VON: von = true; break;
        case DNU: dnu = true; break;
        case NAHRAD: v.nahrad = true; break;
        case DENNA: v.denna = true; break;
        case JAZYK:
            if (!(v.jazyk = jazyk(optarg)))
                return zle(std::string("voľba --language chce jazyk hry (") + jazyky() + "), nie '" +
                           optarg + "'");
            break;
        case ':': return zle("voľba '" + meno_volby(argv) + "' chce argument");
        default: return zle(odmietnuta(argv));
        }
    }
    // --watch alone lists the live games; with the number of one, follows it.
    if (sleduj && optind + 1 == argc && std::string(argv[optind]) == "tv") {
        v.tv = true;
        ++optind;
    } else if (sleduj && optind + 1 == argc) {
        const auto n = cele(argv[optind], 1, INT64_MAX);
        if (!n) return zle(std::string("voľba --watch chce číslo hry, nie '") + argv[optind] + "'");
        v.ziva = *n;
        ++optind;
    }
    if (optind < argc) return zle(std::string("nečakaný argument '") + argv[optind] + "'");
    if (v.denna &&
        (v.server.empty() || v.co != Volby::Co::hraj || !v.prehraj.empty() || !v.odovzdaj.empty() ||
         sleduj || von || dnu || !v.pokracuj.empty() || v.seed || !v.cast.empty() || rychlost))
        return zle("voľba --daily hrá dennú cestu, len s voľbou --server (a --record)");
    if (von || dnu) {
        const char *ktora = von ? "--export-key" : "--import-key";
        if (von && dnu) return zle("voľba --export-key a --import-key: len jedna z nich");
        if (v.co != Volby::Co::hraj || !v.prehraj.empty() || !v.nahraj.empty() || v.seed ||
            !v.subor.empty() || !v.cast.empty() || rychlost || !v.odovzdaj.empty() || sleduj ||
            !v.pokracuj.empty() || (von && v.nahrad))
            return zle(std::string("voľba ") + ktora + " narába s kľúčom, len s voľbou --server" +
                       (dnu ? " (a --force)" : ""));
        if (v.server.empty()) return zle(std::string("voľba ") + ktora + " chce aj --server URL");
        v.co = von ? Volby::Co::kluc_von : Volby::Co::kluc_dnu;
        return v;
    }
    if (v.nahrad) return zle("voľba --force patrí k --import-key");
    // A recorded or followed game is shown in the language it was played in.
    if (v.jazyk && (sleduj || !v.prehraj.empty() || !v.pokracuj.empty() || !v.odovzdaj.empty()))
        return zle("voľba --language je jazyk novej hry: hra z nahrávky či zo servera má svoj");
    if (sleduj) {
        if (v.co != Volby::Co::hraj || !v.prehraj.empty() || !v.nahraj.empty() || v.seed ||
            !v.subor.empty() || !v.cast.empty() || rychlost || !v.odovzdaj.empty())
            return zle("voľba --watch sleduje hru, len s voľbou --server");
        if (v.server.empty()) return zle("voľba --watch chce aj --server URL");
        v.co = Volby::Co::sleduj;
        return v;
    }
    if (!v.odovzdaj.empty()) {
        if (v.co != Volby::Co::hraj || !v.prehraj.empty() || !v.nahraj.empty() || v.seed ||
            !v.subor.empty() || !v.cast.empty() || rychlost)
            return zle("voľba --submit odovzdá odloženú hru, len s voľbou --server");
        if (v.server.empty()) return zle("voľba --submit chce aj --server URL");
        v.co = Volby::Co::odovzdaj;
        return v;
    }
    if (!v.prehraj.empty()) {
        if (v.co != Volby::Co::hraj) return zle("voľba --replay sa nedá spojiť s inou úlohou");
        if (!v.nahraj.empty() || v.seed || !v.subor.empty())
            return zle(
                "voľba --replay berie hru aj tabuľku z nahrávky: bez --record, --seed a --file");
        v.co = Volby::Co::prehraj;
    } else if (!v.cast.empty() || rychlost) {
        return zle(std::string("voľba --") + (v.cast.empty() ? "speed" : "cast") +
                   " patrí k --replay");
    }
    if (!v.nahraj.empty() && v.co != Volby::Co::hraj)
        return zle("voľba --record nahráva hru, nie inú úlohu");
    if (!v.pokracuj.empty() && (v.co != Volby::Co::hraj || !v.nahraj.empty() || v.seed))
        return zle("voľba --resume hrá ďalej hru zo svojej nahrávky: bez --record a --seed");
    if (!v.server.empty()) {
        if (v.co != Volby::Co::hraj) return zle("voľba --server hrá hru, nie inú úlohu");
        if (v.seed) return zle("voľba --server berie hru zo servera: bez --seed");
    }
    return v;
}

std::string pomoc(const std::string &tabulka) {
    return "Použitie: vandrola [VOĽBA]...\n"
           "Za 80 dní okolo sveta autobusom, vlakom a po svojich: textová hra.\n"
           "\n"
           "  -f, --file SÚBOR  tabuľka desiatich najrýchlejších v SÚBORE\n"
           "                    namiesto predvolenej (" +
           tabulka +
           ")\n"
           "  -s, --scores      ukáže tabuľku a skončí, nič nehrá ani nemení\n"
           "      --seed N      hrá hru semienka N (0 až 4294967295; 0 až 65535\n"
           "                    sú hry hodín): rovnaké N a odpovede, rovnaká hra\n"
           "  -r, --record SÚBOR\n"
           "                    nahrá hru do SÚBORU: semienko, odpovede, tabuľku\n"
           "      --replay SÚBOR\n"
           "                    prehrá nahrávku zo SÚBORU a nič nezapíše\n"
           "      --speed X     prehráva X-krát rýchlejšie (0: hneď)\n"
           "      --cast SÚBOR  prehrávku zapíše aj ako asciicast do SÚBORU\n"
           "      --server URL  hrá o svetovú tabuľku servera URL (http://…):\n"
           "                    hru dá server, na konci ju overí a zaradí\n"
           "      --submit SÚBOR\n"
           "                    s --server URL odovzdá hru, ktorú svet nevzal\n"
           "                    a ktorá ostala odložená v SÚBORE\n"
           "      --resume SÚBOR\n"
           "                    hrá ďalej nedohranú hru nahranú do SÚBORU\n"
           "                    (hneď ukáže, kde skončila, a pripisuje do neho)\n"
           "      --watch [ČÍSLO]\n"
           "                    s --server URL ukáže hry, ktoré sa práve hrajú,\n"
           "                    alebo sleduje hru s týmto ČÍSLOM až do konca;\n"
           "                    --watch tv sleduje najsledovanejšiu, potom ďalšiu\n"
           "      --daily       s --server URL hrá dnešnú cestu, rovnakú pre všetkých,\n"
           "                    o dennú tabuľku: raz za deň\n"
           "      --export-key  s --server URL vypíše kľúč hráča pre ten server\n"
           "                    ako riadok, ktorý sa dá prepísať rukou\n"
           "      --import-key  s --server URL prečíta taký riadok zo vstupu\n"
           "                    a kľúč si nechá (iný nahradí len s --force)\n"
           "  -h, --help        ukáže túto pomoc a skončí\n"
           "  -V, --version     ukáže verziu a skončí\n"
           "\n"
           "Návratová hodnota: 0 v poriadku, 1 chyba súboru, vstupu, výstupu alebo\n"
           "servera, 2 zlé použitie.\n";
}

std::string verzia() {
    return "vandrola " VANDROLA_VERZIA "\n"
           "Licencia MIT: pozri súbor LICENSE.\n";
}
