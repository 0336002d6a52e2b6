// SPDX-License-Identifier: MIT
#include "cli/volby.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

#include "konzola/hlasky.h"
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

// Options without a short letter count from 256, above every character, so that their codes never
// meet a letter, ':' or '?' in the switch of `volby`.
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

// The third field is null throughout, which makes getopt_long return the fourth. The row of zeros
// ends the table both for getopt_long and for the loop in `odmietnuta`, so new entries go above
// it.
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
    // A value written with the name is cut off: "--file=x" is reported as "--file". Without '='
    // `find` gives npos and the whole word stays.
    if (arg.starts_with("--")) return arg.substr(0, arg.find('='));
    // For a short option getopt_long leaves its letter in `optopt`. The upper bound keeps out the
    // codes from 256 on, which are not characters.
    if (optopt > 0 && optopt < 128) return std::string("-") + static_cast<char>(optopt);
    return arg;
}

// What is wrong with an option getopt_long refused: an abbreviation of
// more than one, an argument given to one that takes none, or no such option.
std::string odmietnuta(char *const argv[]) {
    const std::string arg = argv[optind - 1];
    if (!arg.starts_with("--")) return hlaska("unknown option '%s'", meno_volby(argv).c_str());
    const size_t rovna = arg.find('=');
    // Without '=' the count is npos, which takes all the rest; with it, the two dashes are
    // subtracted. In "--speed=3" the '=' is at 7, so five characters remain: "speed".
    const std::string meno = arg.substr(2, rovna == std::string::npos ? rovna : rovna - 2);
    std::string mozne;
    const option *jedina = nullptr;
    int zhod = 0;
    // Repeats getopt_long's own matching by prefix, since that reports every refusal with the same
    // '?'. "--re" finds three names here, and the message lists "--record, --replay, --resume".
    for (const option *o = dlhe; o->name; ++o) {
        if (!std::string(o->name).starts_with(meno)) continue;
        // A full name settles it even where it also begins a longer one, the rule getopt_long
        // follows too.
        if (meno == o->name) {
            jedina = o;
            zhod = 1;
            break;
        }
        jedina = o;
        ++zhod;
        mozne += std::string(mozne.empty() ? "" : ", ") + "--" + o->name;
    }
    if (zhod > 1) return hlaska("option '--%s' is ambiguous: %s", meno.c_str(), mozne.c_str());
    // A single match was refused for another reason than its name: "--daily=1" is known, but takes
    // no value.
    if (zhod == 1 && rovna != std::string::npos && jedina->has_arg == no_argument)
        return hlaska("option '--%s' takes no argument", jedina->name);
    return hlaska("unknown option '%s'", ("--" + meno).c_str());
}

// Starts from a fresh `Volby`, so none of the options read before the mistake reach the caller;
// only `co` and `chyba` differ from the defaults.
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
    // Seen but not yet judged: these options may come in any order, so their combinations are
    // checked after the scan. `rychlost` is needed because "--speed 1" leaves the field at its
    // default and could not be told from no option.
    bool rychlost = false, sleduj = false, von = false, dnu = false;
    optind = 0; // a fresh scan, also for a second call
    opterr = 0; // the messages are the game's own, in the person's language
    for (;;) {
        // getopt_long sets this index only for a long option. It is reset each round, so -1
        // reliably means a short one when a message has to name the option as written.
        int dlha = -1;
        // '+' stops the scan at the first word that is no option, and ':' makes a missing argument
        // come back as ':' instead of '?'. So "--watch 5 --server URL" ends the scan at 5 and is
        // refused below, while "--server URL --watch 5" works.
        int c = getopt_long(argc, argv, "+:hVsf:r:", dlhe, &dlha);
        if (c == -1) break;
        switch (c) {
        // Of -h, -V and -s the last one given wins. The scan goes on after them, so a mistake
        // further on still turns the result into `zle`.
        case 'h': v.co = Volby::Co::pomoc; break;
        case 'V': v.co = Volby::Co::verzia; break;
        case 's': v.co = Volby::Co::skore; break;
        case 'f':
            // An empty name would later read as no --file at all and quietly mean the default
            // table.
            if (!*optarg) return zle(hl("option --file wants a file name"));
            v.subor = optarg;
            break;
        case SEED: {
            const auto n = cele(optarg, 0, 4294967295LL);
            if (!n)
                return zle(hlaska(
                    "option --seed wants a whole number from 0 to 4294967295, not '%s'", optarg));
            // The field is an optional, so seed 0 counts as given in the checks below, which ask
            // only whether there is a value.
            v.seed = *n;
            break;
        }
        // Five options share one check, because the tests after the scan take an empty string for
        // "not given". The chain of conditions then picks the field itself, and `optarg` is
        // assigned to it.
        case 'r':
        case PREHRAJ:
        case CAST:
        case ODOVZDAJ:
        case POKRACUJ:
            // Named as written: the argument, empty, may be a word of its own.
            if (!*optarg)
                return zle(
                    hlaska("option '%s' wants a file name",
                           (dlha >= 0 ? "--" + std::string(dlhe[dlha].name) : "-r").c_str()));
            (c == 'r'        ? v.nahraj
             : c == PREHRAJ  ? v.prehraj
             : c == ODOVZDAJ ? v.odovzdaj
             : c == POKRACUJ ? v.pokracuj
                             : v.cast) = optarg;
            break;
        case RYCHLOST: {
            char *koniec = nullptr;
            // `strtod` sets errno on a range error but never clears it, so an older value would
            // spoil the test.
            errno = 0;
            double x = std::strtod(optarg, &koniec);
            // `strtod` alone would take leading spaces, a sign, "inf" and "nan"; asking for a
            // digit first refuses them. `*koniec` catches a tail, as in "2x", and errno a number
            // out of range, as "1e999".
            if (!(*optarg >= '0' && *optarg <= '9') || *koniec || errno || !(x >= 0 && x <= 1e6))
                return zle(hlaska(
                    "option --speed wants a number from 0 (at once) to 1000000, not '%s'", optarg));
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
            // Read as unsigned, a byte of UTF-8 is 0x80 or more and fails the upper bound; spaces
            // and control characters fail the lower one.
            for (unsigned char c : u) dobra = dobra && c > 0x20 && c < 0x7f;
            if (!dobra)
                return zle(hlaska(
                    "option --server wants a server's address, http://… or https://…, not '%s'",
                    u.c_str()));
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
            // The assignment is intended: a null pointer means a language the game does not have.
            if (!(v.jazyk = jazyk(optarg)))
                return zle(hlaska("option --language wants a language of the game (%s), not '%s'",
                                  jazyky().c_str(), optarg));
            break;
        case ':': return zle(hlaska("option '%s' wants an argument", meno_volby(argv).c_str()));
        default: return zle(odmietnuta(argv));
        }
    }
    // --watch alone lists the live games; with the number of one, follows it.
    if (sleduj && optind + 1 == argc && std::string(argv[optind]) == "tv") {
        v.tv = true;
        ++optind;
    } else if (sleduj && optind + 1 == argc) {
        // Counted from 1, and kept in `ziva`, where no value means that the games are listed.
        const auto n = cele(argv[optind], 1, INT64_MAX);
        if (!n) return zle(hlaska("option --watch wants a game's number, not '%s'", argv[optind]));
        v.ziva = *n;
        ++optind;
    }
    // Only --watch takes a word of its own, and has moved `optind` past it by now. Whatever is
    // left is refused, and its first word named.
    if (optind < argc) return zle(hlaska("unexpected argument '%s'", argv[optind]));
    // Stands before the tasks below because several of them return at once. It needs `co` still at
    // `hraj`, so "--daily --help" is refused as well.
    if (v.denna &&
        (v.server.empty() || v.co != Volby::Co::hraj || !v.prehraj.empty() || !v.odovzdaj.empty() ||
         sleduj || von || dnu || !v.pokracuj.empty() || v.seed || !v.cast.empty() || rychlost))
        return zle(hl("option --daily plays the day's journey, only with --server (and --record)"));
    // The tasks from here on are tried in turn, and each first refuses what does not go with it,
    // then asks for the server. `co` is set last, so that until then anything but `hraj` means
    // that -h, -V or -s was also given.
    if (von || dnu) {
        const char *ktora = von ? "--export-key" : "--import-key";
        if (von && dnu) return zle(hl("options --export-key and --import-key: only one of them"));
        if (v.co != Volby::Co::hraj || !v.prehraj.empty() || !v.nahraj.empty() || v.seed ||
            !v.subor.empty() || !v.cast.empty() || rychlost || !v.odovzdaj.empty() || sleduj ||
            !v.pokracuj.empty() || (von && v.nahrad))
            return zle(dnu ? hl("option --import-key handles the key, only with --server (and "
                                "--force)")
                           : hl("option --export-key handles the key, only with --server"));
        if (v.server.empty()) return zle(hlaska("option %s also wants --server URL", ktora));
        v.co = von ? Volby::Co::kluc_von : Volby::Co::kluc_dnu;
        return v;
    }
    // --import-key has already returned, so a --force still set here has no key to replace.
    if (v.nahrad) return zle(hl("option --force belongs to --import-key"));
    // A recorded or followed game is shown in the language it was played in.
    if (v.jazyk && (sleduj || !v.prehraj.empty() || !v.pokracuj.empty() || !v.odovzdaj.empty()))
        return zle(hl("option --language is a new game's: a game from a recording or a server is "
                      "in its own"));
    // A followed game comes from the server, so a seed, a table or a recording of one's own has no
    // place beside it.
    if (sleduj) {
        if (v.co != Volby::Co::hraj || !v.prehraj.empty() || !v.nahraj.empty() || v.seed ||
            !v.subor.empty() || !v.cast.empty() || rychlost || !v.odovzdaj.empty())
            return zle(hl("option --watch follows a game, only with --server"));
        if (v.server.empty()) return zle(hlaska("option %s also wants --server URL", "--watch"));
        v.co = Volby::Co::sleduj;
        return v;
    }
    if (!v.odovzdaj.empty()) {
        if (v.co != Volby::Co::hraj || !v.prehraj.empty() || !v.nahraj.empty() || v.seed ||
            !v.subor.empty() || !v.cast.empty() || rychlost)
            return zle(hl("option --submit hands over a kept game, only with --server"));
        if (v.server.empty()) return zle(hlaska("option %s also wants --server URL", "--submit"));
        v.co = Volby::Co::odovzdaj;
        return v;
    }
    // Unlike the tasks above, a replay does not return here. With `co` now `prehraj`, the later
    // checks also refuse --resume and --server beside it.
    if (!v.prehraj.empty()) {
        if (v.co != Volby::Co::hraj) return zle(hl("option --replay goes with no other task"));
        if (!v.nahraj.empty() || v.seed || !v.subor.empty())
            return zle(hl("option --replay takes the game and the table from the recording: no "
                          "--record, --seed or --file"));
        v.co = Volby::Co::prehraj;
    } else if (!v.cast.empty() || rychlost) {
        // Without --replay either option has nothing to act on; if both were given, --cast is the
        // one named.
        return zle(hlaska("option %s belongs to --replay", v.cast.empty() ? "--speed" : "--cast"));
    }
    if (!v.nahraj.empty() && v.co != Volby::Co::hraj)
        return zle(hl("option --record records a game, not another task"));
    if (!v.pokracuj.empty() && (v.co != Volby::Co::hraj || !v.nahraj.empty() || v.seed))
        return zle(hl("option --resume plays on the game of its recording: no --record or --seed"));
    // Watching, submitting and the key have returned above, so a server left here can only mean a
    // game to be played.
    if (!v.server.empty()) {
        if (v.co != Volby::Co::hraj)
            return zle(hl("option --server plays a game, not another task"));
        // Two sources of one game would contradict each other; even "--seed 0" is refused.
        if (v.seed) return zle(hl("option --server takes the game from the server: no --seed"));
    }
    return v;
}

// The text is a printf format with a single %s for the path, so a literal percent sign added to it
// must be written twice.
std::string pomoc(const std::string &tabulka) {
    // TRANSLATORS: the columns as they are; %s is the default table's path.
    return hlaska(
        "Usage: vandrola [OPTION]...\n"
        "Around the world in 80 days by bus, by train and on foot: a text game.\n"
        "\n"
        "  -f, --file FILE   the table of the ten fastest in FILE\n"
        "                    in place of the default (%s)\n"
        "  -s, --scores      shows the table and ends, plays and changes nothing\n"
        "      --seed N      plays the game of seed N (0 to 4294967295; 0 to 65535\n"
        "                    are the clock's games): same N and answers, same game\n"
        "      --language LANG\n"
        "                    plays the game in LANG: sk (Slovak, the default) or en\n"
        "  -r, --record FILE\n"
        "                    records the game into FILE: seed, answers, table\n"
        "      --replay FILE\n"
        "                    plays back the recording in FILE and writes nothing\n"
        "      --speed X     plays back X times faster (0: at once)\n"
        "      --cast FILE   also writes the playback as an asciicast into FILE\n"
        "      --server URL  plays for the world table of the server URL (http://…):\n"
        "                    the server gives the game, verifies and ranks it at its end\n"
        "      --submit FILE\n"
        "                    with --server URL hands over a game the world did not take\n"
        "                    and that was kept in FILE\n"
        "      --resume FILE\n"
        "                    plays on an unfinished game recorded into FILE\n"
        "                    (shows at once where it ended, and adds to it)\n"
        "      --watch [NUMBER]\n"
        "                    with --server URL shows the games being played now,\n"
        "                    or follows the game of this NUMBER to its end;\n"
        "                    --watch tv follows the most watched, then the next\n"
        "      --daily       with --server URL plays today's journey, the same for all,\n"
        "                    for the day's table: once a day\n"
        "      --export-key  with --server URL prints the player's key for that server\n"
        "                    as a line that can be copied by hand\n"
        "      --import-key  with --server URL reads such a line from the input\n"
        "                    and keeps the key (replaces another only with --force)\n"
        "  -h, --help        shows this help and ends\n"
        "  -V, --version     shows the version and ends\n"
        "\n"
        "Exit status: 0 all right, 1 a failure of a file, the input, the output or\n"
        "the server, 2 bad usage.\n",
        tabulka.c_str());
}

// The version goes in as an argument and not as part of the text, so a translation of the message
// holds for every release.
std::string verzia() {
    return hlaska("vandrola %s\n"
                  "MIT License: see the file LICENSE.\n",
                  VANDROLA_VERZIA);
}
