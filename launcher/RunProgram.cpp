// Running a tagged program. The screen is given back before the run and
// taken again afterwards; messages after a failure are centred on rows
// 10..13 of the viewer's screen, the pause after a success is shown on the
// last row of the normal screen, under the program's own output.
#include "launcher/ProgramTags.h"
#include "launcher/RunProgram.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/SwapStore.h"
#include "viewer/Screen.h"
#include "viewer/StatusBar.h"
#include "viewer/Viewer.h"

#include <vector>


namespace quire {
namespace {

constexpr std::size_t kSwapDigit = 6;  // "mvswap1.$$$"

// Days since 1970-01-01 of a civil date.
long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

long localDay(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return daysFromCivil(tm.tm_year + 1900L, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

std::string centredLine(std::string_view text) {
    const int length = static_cast<int>(text.size());
    const int pad = length >= kScreenColumns ? 0 : (kScreenColumns - length) / 2;
    return std::string(static_cast<std::size_t>(pad), ' ') + std::string(text);
}

}  // namespace

bool isStaleSwapFile(std::time_t fileTime, std::time_t now) { return localDay(now) - localDay(fileTime) >= 2; }

std::string chooseSwapFileName(LauncherState& launch, const std::string& directory, std::time_t now) {
    std::string& base = launch.swapBaseName;
    for (;;) {
        const std::string name = joinPath(directory, base);
        const FileStamp stamp = inspectFile(name);
        if (!stamp.exists) return name;
        // Only the user's own leftovers are removed; a name that cannot be
        // freed counts as taken.
        if (stamp.regular && stamp.ownedByUser && isStaleSwapFile(stamp.modified, now) && deleteFile(name)) continue;
        if (base[kSwapDigit] < '9') {
            ++base[kSwapDigit];
            continue;
        }
        return {};
    }
}

int plainExec(const std::string& path, const std::string& parameters) {
    std::vector<std::string> args = splitArguments(parameters);
    std::vector<char*> argv;
    std::string program = path;
    argv.push_back(program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return spawnAndWait(path.c_str(), argv.data());
}

void runProgram(Viewer& v, LauncherState& launch, std::string path, const std::string& parameters, bool noSwap) {
    launch.execResult = 0;
    const bool hasDot = path.find('.') != std::string::npos;
    const std::string asNamed = findProgramFile(path);
    if (!asNamed.empty()) {
        path = asNamed;  // its spelling on disk, not expanded
    } else {
        std::string found = searchProgramPath(path, v.setup.pathValue);
        if (found.empty() && !hasDot) found = searchProgramPath(path + ".com", v.setup.pathValue);
        if (found.empty() && !hasDot) found = searchProgramPath(path + ".exe", v.setup.pathValue);
        if (!found.empty()) {
            path = fullPath(found);
        } else {
            launch.execResult = 2;  // the start below reports it again (2, or 3)
        }
    }
    if (path.empty()) return;

    const std::string directory = launch.swapDirectory.empty() ? temporaryDirectory() : launch.swapDirectory;
    const std::string swapName = chooseSwapFileName(launch, directory, std::time(nullptr));
    if (!noSwap && launch.hooks.initHook != nullptr && launch.hooks.execHook != nullptr) {
        // Copies on the stack: while the program runs, the arena that holds
        // the Viewer is gone.
        const SwapHooks hooks = launch.hooks;
        if (hooks.initHook(hooks.context, launch.lastToSave, swapName)) {
            const int result = hooks.execHook(hooks.context, path, parameters);
            if (hooks.shutdownHook != nullptr) hooks.shutdownHook(hooks.context);
            launch.execResult = result;
            return;
        }
    }
    const DirectStart direct = launch.directStart;
    launch.execResult = direct.run != nullptr ? direct.run(direct.context, path, parameters) : plainExec(path, parameters);
}

void runTaggedProgram(Viewer& v, LauncherState& launch, std::string text) {
    Console& con = v.con;
    std::string parameters, asWritten;
    // A tag without its ":" or its closing "]" is not run.
    if (!parseProgramTag(text, parameters, launch, &asWritten)) return;
    // NAME, upper-cased, is what the reader is shown; the lookup tries the
    // spelling the author wrote first in each directory, so that of two
    // files that differ only in letter case the one the tag names runs.
    const std::string name = text;
    restoreScreen(v);
    con.backend.writeStdoutLine("Executing " + name);
    runProgram(v, launch, asWritten, parameters, launch.noSwap);
    const int result = launch.execResult;
    if (result != 0) {
        setUpScreen(v);
        fillBox(con, 1, 1, kScreenColumns, v.st.screenRows, 7, 0, ' ');
        std::vector<std::string> rows;
        if (result == 2) {
            rows = {name + " not found.  " + "Press any key."};
        } else if (result == 8) {
            rows = {"Not enough memory to run program.", "Consider increasing the availability of",
                    "either EMS memory or disk space on current drive.", "Press any key."};
        } else {
            rows = {"Cannot execute " + name + "   " + "Press any key."};
        }
        const TextAttribute attr = composeAttribute(14, 0);
        for (std::size_t i = 0; i < rows.size(); ++i) centreTextAt(v, 1, kScreenColumns, 10 + static_cast<int>(i), attr, rows[i]);
        readKey(con);
    } else {
        hideCursor(con);
        if (!launch.noPause) {
            waitKeyOnNormalScreen(con, v.st.screenRows, centredLine("Press any key to return to text viewer"),
                                  composeAttribute(14, 0));
        }
        setUpScreen(v);
        drawStatusBars(v);
    }
}

}  // namespace quire
