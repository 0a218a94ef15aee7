// The terminal's capabilities from its terminfo entry, read with setupterm and
// tigetstr/tigetnum/tigetflag and expanded with tiparm (the terminfo library's
// low-level functions; no curses screen is made), and the one-write writer.
#include "platform/TerminalOutput.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <term.h>
// term.h names every capability as a macro; these collide with ordinary words.
#undef columns
#undef lines

namespace quire {

namespace {

// Terminal strings carry padding ($<5>) for hardware that needed delays;
// a pseudo-terminal or a console does not.
std::string withoutPadding(const char* s) {
    std::string out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

// Templates made only of literal bytes, %i, %p1/%p2 and %d (cursor
// motion, counts, scroll regions: nearly every one the presenter uses) are
// expanded here; any other, with its conditionals and arithmetic, by tiparm.
bool expandSimple(const std::string& templ, int p1, int p2, std::string& out) {
    int params[2] = {p1, p2};
    int stack[4] = {};
    int depth = 0;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const char c = templ[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (++i >= templ.size()) return false;
        switch (templ[i]) {
        case '%': out.push_back('%'); break;
        case 'i': ++params[0]; ++params[1]; break;
        case 'p':
            if (++i >= templ.size() || (templ[i] != '1' && templ[i] != '2') || depth == 4) return false;
            stack[depth++] = params[templ[i] - '1'];
            break;
        case 'd': {
            if (depth == 0) return false;
            const int v = stack[--depth];
            char digits[12];
            int n = 0;
            unsigned u = v < 0 ? static_cast<unsigned>(-v) : static_cast<unsigned>(v);
            do {
                digits[n++] = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u != 0);
            if (v < 0) out.push_back('-');
            while (n > 0) out.push_back(digits[--n]);
            break;
        }
        default: return false;
        }
    }
    return true;
}

std::string expand(const std::string& templ, int p1, int p2) {
    std::string out;
    if (expandSimple(templ, p1, p2, out)) return out;
    const char* s = tiparm(templ.c_str(), p1, p2);
    return s != nullptr ? std::string(s) : std::string();
}

bool flag(const char* name) { return tigetflag(name) > 0; }

}  // namespace

std::string capabilityString(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return withoutPadding(s);
}

bool loadTerminalCaps(const char* term, int fd, TerminalCaps& caps, std::string& error) {
    if (term == nullptr || term[0] == '\0') {
        error = "quire: TERM is not set";
        return false;
    }
    const std::string name(term);
    // One entry is loaded at a time: the one read before goes.
    if (cur_term != nullptr) del_curterm(cur_term);
    int status = 0;
    if (setupterm(name.c_str(), fd, &status) != 0) {
        error = status == -1 ? "quire: the terminfo database cannot be found (TERM=" + name + ")"
                             : "quire: TERM=" + name + " has no terminfo entry";
        return false;
    }
    caps.cup = capabilityString("cup");
    if (caps.cup.empty() || flag("hc") || flag("gn")) {
        error = "quire: TERM=" + name + " cannot place the cursor";
        return false;
    }
    caps.format = expand;
    caps.bce = flag("bce");
    caps.am = flag("am");
    caps.xenl = flag("xenl");
    caps.msgr = flag("msgr");
    struct Entry {
        std::string TerminalCaps::*field;
        const char* name;
    };
    static constexpr Entry kStrings[] = {
        {&TerminalCaps::clear, "clear"}, {&TerminalCaps::el, "el"},       {&TerminalCaps::cr, "cr"},
        {&TerminalCaps::lf, "cud1"},     {&TerminalCaps::home, "home"},   {&TerminalCaps::cub1, "cub1"},
        {&TerminalCaps::cuf1, "cuf1"},   {&TerminalCaps::ind, "ind"},     {&TerminalCaps::ri, "ri"},
        {&TerminalCaps::sgr0, "sgr0"},   {&TerminalCaps::bold, "bold"},   {&TerminalCaps::blink, "blink"},
        {&TerminalCaps::rev, "rev"},     {&TerminalCaps::smul, "smul"},   {&TerminalCaps::op, "op"},
        {&TerminalCaps::civis, "civis"}, {&TerminalCaps::cnorm, "cnorm"}, {&TerminalCaps::smcup, "smcup"},
        {&TerminalCaps::rmcup, "rmcup"}, {&TerminalCaps::smkx, "smkx"},   {&TerminalCaps::rmkx, "rmkx"},
        {&TerminalCaps::resetShape, "Se"}, {&TerminalCaps::hpa, "hpa"},   {&TerminalCaps::vpa, "vpa"},
        {&TerminalCaps::cuf, "cuf"},     {&TerminalCaps::cub, "cub"},     {&TerminalCaps::ech, "ech"},
        {&TerminalCaps::csr, "csr"},     {&TerminalCaps::indn, "indn"},   {&TerminalCaps::rin, "rin"},
        {&TerminalCaps::il, "il"},       {&TerminalCaps::dl, "dl"},       {&TerminalCaps::il1, "il1"},
        {&TerminalCaps::dl1, "dl1"},     {&TerminalCaps::setaf, "setaf"}, {&TerminalCaps::setab, "setab"},
        {&TerminalCaps::setShape, "Ss"}, {&TerminalCaps::rep, "rep"},
    };
    for (const Entry& e : kStrings) caps.*e.field = capabilityString(e.name);
    if (caps.resetShape.empty()) caps.setShape.clear();  // a shape that cannot be put back is not set
    // The glyphs go out as UTF-8, so rep is used only as the character
    // followed by a sequence that repeats whatever character came before.
    if (!caps.rep.empty()) {
        const std::string probe = expand(caps.rep, 'x', 2);
        if (probe.size() < 2 || probe[0] != 'x' || probe.find('x', 1) != std::string::npos) caps.rep.clear();
    }
    const int colours = tigetnum("colors");
    const int pairs = tigetnum("pairs");
    caps.depth = colourDepthFor(colours >= 8 && !caps.setaf.empty() && !caps.setab.empty(), colours, pairs);
    return true;
}

namespace {

// A positive decimal number that fits an int, or 0.
int sizeValue(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    long value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        if (value > 100000) return 0;
    }
    return static_cast<int>(value);
}

}  // namespace

TerminalSize chooseTerminalSize(TerminalSize reported, const char* lines, const char* columns, TerminalSize terminfo) {
    if (reported.rows > 0 && reported.columns > 0) return reported;
    TerminalSize size;
    size.rows = sizeValue(lines) > 0 ? sizeValue(lines) : std::max(terminfo.rows, 0);
    size.columns = sizeValue(columns) > 0 ? sizeValue(columns) : std::max(terminfo.columns, 0);
    return size;
}

TerminalSize terminfoSize() {
    TerminalSize size;
    if (cur_term == nullptr) return size;
    size.rows = std::max(tigetnum("lines"), 0);
    size.columns = std::max(tigetnum("cols"), 0);
    return size;
}

bool writeToTerminal(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // A terminal left in non-blocking mode: wait until it takes more.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) >= 0) continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace quire
