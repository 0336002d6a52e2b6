// SPDX-License-Identifier: MIT
#include "server/volby.h"

#include <getopt.h>

#include <cstdint>

#include "konzola/hlasky.h"
#include "konzola/text.h"

// Turns the server's command line into one VolbyServera value, and masks passwords in a connection
// string for display. The parser starts from the struct's defaults and walks the options once,
// each filling its field or choosing in `co` what the run does. Nothing is printed here: bad input
// comes back as a value with `co` zle and the message in `chyba`, so a caller looks at `co` before
// using the rest. Rules that tie options together are checked after the walk, so the order of the
// options doesn't matter to them.
const char *const pomoc_servera =
    N_("Usage: vandrola-server [OPTION]...\n"
       "The world top ten of Vandrola: hands out games, replays every submitted\n"
       "recording with the game's own code and ranks what the replay proves.\n"
       "\n"
       "      --listen HOST:PORT  where to listen (127.0.0.1:8080; port 0: any free one;\n"
       "                          IPv6 as [::1]:8080)\n"
       "      --db FILE.db        the SQLite database, created if missing (vandrola.db)\n"
       "      --db postgresql://...  a PostgreSQL database (a libpq connection string),\n"
       "                          which any number of servers may share\n"
       "      --web DIR           also serve the built page from DIR\n"
       "      --rate N            new games, and submissions, an address may ask a\n"
       "                          minute (60; 0: no limit)\n"
       "      --ticket-hours N    how long a ticket counts (24; 0: it has expired at once)\n"
       "      --replay-share P    percent of the cores that replays may keep busy on\n"
       "                          average, whoever sends them (75; 100: all)\n"
       "      --connections N     open connections in all (16384, or fewer where the\n"
       "                          process may open fewer files)\n"
       "      --per-address N     open connections from one address (64; 0: no limit,\n"
       "                          as behind a proxy, nor on the four live games an\n"
       "                          address may play at once)\n"
       "      --backup FILE       write a consistent copy of the SQLite database,\n"
       "                          servers running on it or not, to FILE, and exit\n"
       "\n"
       "The operator's hand, on the database --db names (servers running on it or\n"
       "not), each kept in its audit; then exit:\n"
       "      --hide ID --reason TEXT    take result ID off every list and rank\n"
       "      --unhide ID                put it back\n"
       "      --rename ID --reason TEXT  show result ID as \"bez mena\" and free its name\n"
       "      --ban PLAYER --reason TEXT refuse the player new games, hide their results\n"
       "      --unban PLAYER             let them play again, their results shown\n"
       "      --audit                    list every action, oldest first\n"
       "  -h, --help              show this help and exit\n"
       "  -V, --version           show the version and exit\n"
       "\n"
       "Exit status: 0 once stopped by SIGTERM or SIGINT, 1 when it could not start,\n"
       "2 for bad usage.\n");

namespace {

// Starts from a fresh value, so what was parsed before the error is dropped and the other fields
// are back at their defaults.
VolbyServera zle(std::string preco) {
    VolbyServera v;
    v.co = VolbyServera::Co::zle;
    v.chyba = std::move(preco);
    return v;
}

} // namespace

// The first error ends the parse, so one message comes back even when several options are wrong. A
// setting given twice keeps its last value: --rate 5 --rate 9 leaves 9.
VolbyServera volby_servera(int argc, char *const argv[]) {
    VolbyServera v;
    // With no flag pointer in a row, getopt_long returns the row's last member. The numbers 1 to 7
    // can't equal an option's letter; the row of zeros ends the table and must stay last.
    const option dlhe[] = {{"listen", required_argument, nullptr, 'l'},
                           {"db", required_argument, nullptr, 'd'},
                           {"web", required_argument, nullptr, 'w'},
                           {"rate", required_argument, nullptr, 'r'},
                           {"ticket-hours", required_argument, nullptr, 't'},
                           {"replay-share", required_argument, nullptr, 's'},
                           {"connections", required_argument, nullptr, 'c'},
                           {"per-address", required_argument, nullptr, 'a'},
                           {"backup", required_argument, nullptr, 'b'},
                           {"hide", required_argument, nullptr, 1},
                           {"unhide", required_argument, nullptr, 2},
                           {"rename", required_argument, nullptr, 3},
                           {"ban", required_argument, nullptr, 4},
                           {"unban", required_argument, nullptr, 5},
                           {"reason", required_argument, nullptr, 6},
                           {"audit", no_argument, nullptr, 7},
                           {"help", no_argument, nullptr, 'h'},
                           {"version", no_argument, nullptr, 'V'},
                           {nullptr, 0, nullptr, 0}};
    optind = 0; // a fresh scan, also for a second call
    opterr = 0;
    // The + stops the scan at the first argument that is no option; the : after it makes a missing
    // argument come back as ':' instead of the '?' of an unknown option.
    for (int c; (c = getopt_long(argc, argv, "+:hV", dlhe, nullptr)) != -1;) {
        switch (c) {
        case 'l': {
            const std::string a = optarg;
            // The last colon parts host from port, since an IPv6 address has colons of its own:
            // [::1]:8080 gives [::1] and 8080. With no colon, or nothing before it as in :8080,
            // the value is refused.
            const size_t d = a.rfind(':');
            const auto p = d == std::string::npos ? std::nullopt : cele(a.substr(d + 1), 0, 65535);
            if (d == std::string::npos || d == 0 || !p)
                return zle(hlaska("--listen wants HOST:PORT, not '%s'", a.c_str()));
            v.hostitel = a.substr(0, d);
            // An IPv6 address in brackets, as in a URL: [::]:8080.
            if (v.hostitel.size() > 2 && v.hostitel.front() == '[' && v.hostitel.back() == ']')
                v.hostitel = v.hostitel.substr(1, v.hostitel.size() - 2);
            v.port = *p;
            break;
        }
        case 'd': v.db = optarg; break;
        case 'b':
            if (!*optarg) return zle(hl("--backup wants a file"));
            v.co = VolbyServera::Co::zaloha;
            v.zaloha = optarg;
            break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: {
            static const char *const mena[] = {"", "hide", "unhide", "rename", "ban", "unban"};
            // There is room for one action and one target, so --hide 3 --hide 4 is refused too.
            if (v.co == VolbyServera::Co::zasah) return zle(hl("one action at a time"));
            v.co = VolbyServera::Co::zasah;
            v.zasah = mena[c];
            v.ciel = optarg;
            // A result by its number, a player by their public id.
            const bool hrac = c >= 4;
            // A player's id is exactly 16 characters of lowercase hex, so capitals are refused; a
            // result's number starts at 1 and must fit a signed 64-bit integer.
            if (hrac ? v.ciel.size() != 16 ||
                           v.ciel.find_first_not_of("0123456789abcdef") != std::string::npos
                     : !cele(v.ciel, 1, INT64_MAX))
                return zle(hrac
                               ? hlaska("--%s wants a player's public id (16 hex digits), not '%s'",
                                        v.zasah.c_str(), v.ciel.c_str())
                               : hlaska("--%s wants a result's id, not '%s'", v.zasah.c_str(),
                                        v.ciel.c_str()));
            break;
        }
        case 6: v.dovod = optarg; break;
        case 7: v.co = VolbyServera::Co::audit; break;
        case 'w': v.web = optarg; break;
        case 'r':
        case 't':
        case 's':
        case 'c':
        case 'a': {
            // A whole number in its range, into its field.
            static const struct {
                int znak;
                const char *meno;
                long long lo, hi;
                // The member to fill: a new numeric option needs a row here, one in `dlhe` and a
                // case label above, but no code of its own.
                long long VolbyServera::*kam;
            } cisla[] = {
                {'r', "--rate", 0, 1000000, &VolbyServera::rychlost},
                {'t', "--ticket-hours", 0, 24 * 365, &VolbyServera::hodiny},
                {'s', "--replay-share", 1, 100, &VolbyServera::podiel},
                {'c', "--connections", 1, 1000000, &VolbyServera::spojeni},
                {'a', "--per-address", 0, 1000000, &VolbyServera::na_adresu},
            };
            for (const auto &x : cisla) {
                if (x.znak != c) continue;
                const auto n = cele(optarg, x.lo, x.hi);
                if (!n) return zle(hlaska("%s wants %lld to %lld", x.meno, x.lo, x.hi));
                v.*x.kam = *n;
            }
            break;
        }
        // Help and version return at once, past the checks after the loop: --help --bogus shows
        // the help, --bogus --help is an error.
        case 'h': v.co = VolbyServera::Co::pomoc; return v;
        case 'V': v.co = VolbyServera::Co::verzia; return v;
        // Only long options take an argument here, and getopt_long has already stepped past the
        // one that lacks it, so it stands just before `optind`.
        case ':': return zle(hlaska("option '%s' wants an argument", argv[optind - 1]));
        default: return zle(hlaska("unknown option '%s'", argv[optind - 1]));
        }
    }
    // What the scan stopped at: in `stray --db x` the word stray is reported and --db isn't read.
    if (optind < argc) return zle(hlaska("unexpected argument '%s'", argv[optind]));
    // What takes something away says why; what gives it back may.
    const bool berie = v.zasah == "hide" || v.zasah == "rename" || v.zasah == "ban";
    // An empty text counts as no reason: --hide 5 --reason '' is refused, while --unhide 5 passes
    // without one.
    if (v.co == VolbyServera::Co::zasah && berie && v.dovod.empty())
        return zle(hlaska("--%s wants --reason TEXT", v.zasah.c_str()));
    if (!v.dovod.empty() && v.co != VolbyServera::Co::zasah)
        return zle(hl("--reason goes with an operator's action"));
    return v;
}

std::string bez_hesla(std::string s) {
    const size_t schema = s.find("://");
    if (schema == std::string::npos) return s;
    // The colon is sought 3 past `schema`, beyond the :// itself, and starts a password only when
    // it comes before the @. After the scheme, ja:abc@h/db becomes ja:***@h/db, while h:5432/db
    // has no @ and keeps its port.
    const size_t zavinac = s.find('@', schema), dvojbodka = s.find(':', schema + 3);
    if (zavinac != std::string::npos && dvojbodka != std::string::npos && dvojbodka < zavinac)
        s.replace(dvojbodka + 1, zavinac - dvojbodka - 1, "***");
    const size_t heslo = s.find("password=");
    // 9 is the length of password=. With no & after it the count comes out far too large, and
    // replace cuts it to the rest of the string.
    if (heslo != std::string::npos) s.replace(heslo + 9, s.find('&', heslo) - heslo - 9, "***");
    return s;
}
