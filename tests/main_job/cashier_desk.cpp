/*
 * Plays a cashier at the real console program: it starts the program on an X display, watches
 * which windows appear, and sends keys and clicks through xdotool. A CashierDesk prepares a
 * temporary folder with the program, its library, client keys and a configuration that points at
 * the test gateway. Its run method starts the program there and polls: each newly seen window is
 * recorded by template id, and the next step acts once its window is the newest one shown and has
 * settled. When the program exits, shows a window of the wrong layout or runs out of time, exit
 * state, output and this run's log are gathered in an Outcome. Private X servers are shared by
 * desks of the same width and live until the test process ends.
 */
#include "tests/main_job/cashier_desk.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/codepage.h"
#include "gateway/digest.h"

// POSIX leaves the declaration of this variable to the program; run copies it for the console.
extern char** environ;

namespace desk {
namespace fs = std::filesystem;
namespace {

// Used both for installing the key and for the public_key line of the configuration, which have to
// name the same file.
constexpr const char* kPublicKeyName = "server_pub.pem";
constexpr int kScreenHeight = 768;
constexpr int kPollMs = 60;
constexpr int kSettleMs = 400; // a window gets its focus and first paint

// A file that can't be opened gives an empty string. The run method relies on this: a log that
// does not exist yet has size 0, and a missing payresp.txt reads as empty.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file's contents. The temporary stream is closed at the end of the statement, so the
// text is on file before the console starts.
void write_all(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs a command line and returns its standard output.
std::string run_command(const std::string& command) {
    std::string out;
    // popen hands the command to a shell, so arguments must be quoted where needed. If it fails,
    // the result is empty, just as for a command that printed nothing.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

// Error messages are dropped, because a window may well vanish between being listed and being
// used; the call then simply yields no output.
std::string xdotool(const std::string& display, const std::string& args) {
    return run_command("DISPLAY=" + display + " xdotool " + args + " 2>/dev/null");
}

// Inside single quotes the shell leaves everything alone except the single quote itself. That one
// is written by closing the quotes, adding an escaped quote and opening them again: it's becomes
// 'it'\''s'.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// A private X server; Xvfb picks a free display number and tells it on a pipe.
struct XServer {
    // Stays -1 until a start, so the destructor has nothing to stop for a server that was not
    // started.
    pid_t pid = -1;
    std::string display;

    bool start(int width) {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        pid = fork();
        if (pid == 0) {
            // The child keeps only the writing end, whose number it passes to Xvfb; the descriptor
            // stays open across exec.
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x" +
                                       std::to_string(kScreenHeight) + "x24";
            // -noreset: every xdotool call of the cashier is a client that comes and goes,
            // and a server that resets when its last client leaves refuses the console's
            // connection while it resets (the console then starts without its windows).
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            // Reached only when exec fails. _exit skips the exit handlers and stream buffers
            // copied from the test process, which would otherwise run or be written twice.
            _exit(127);
        }
        // The parent must give up its own copy of the writing end. Otherwise the read below would
        // not see the end of the pipe if Xvfb died, and would wait forever.
        close(fds[1]);
        std::string number;
        char c;
        // Xvfb writes the number and a line break once it has chosen its display, so this also
        // waits for the server: "99\n" becomes display ":99".
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        // Nothing was read: the fork failed, or the child ended without reporting a display.
        if (number.empty()) {
            return false;
        }
        display = ":" + number;
        return true;
    }
    ~XServer() {
        if (pid > 0) {
            // The wait after the signal collects the child, so no zombie stays behind.
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

XServer& server_of_width(int width) {
    // One server for each width, started on first use and stopped when the map is destroyed at
    // process exit. The map builds each XServer in place and does not move it later; a copy would
    // have its destructor stop the same process.
    static std::map<int, XServer> servers;
    XServer& server = servers[width];
    if (server.display.empty() && !server.start(width)) {
        throw std::runtime_error("Xvfb does not start");
    }
    return server;
}

// The steady clock does not follow changes to the system time, so deadlines and settle times hold.
long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every "PayResp:{...}" block the answer builders logged, in order.
std::vector<std::string> logged_answers(const std::string& log) {
    std::vector<std::string> answers;
    const std::string marker = "VEMTORA_LOG_INFO PayResp:{";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        // Steps back one character so that the block starts at its opening brace.
        const size_t open = at + marker.size() - 1;
        // A block ends at a brace that begins a line. Line breaks can't be part of a GBK
        // character, so this can't match in the middle of one.
        const size_t close = log.find("\r\n}", open);
        // A block without its end was not fully written; there is nothing complete after it to
        // take.
        if (close == std::string::npos) {
            break;
        }
        std::string text = log.substr(open, close + 3 - open);
        std::string plain;
        for (char ch : text) {
            // Removing carriage returns before the conversion is harmless, as that byte does not
            // occur inside a GBK character either.
            if (ch != '\r') {
                plain += ch;
            }
        }
        answers.push_back(utf8(plain + "\n"));
    }
    return answers;
}

// The length check matters: substr throws when the start lies beyond the end, as with a log that
// is missing or shorter than before.
std::string tail_from(const std::string& text, size_t start) {
    return text.size() > start ? text.substr(start) : std::string();
}

// What the run step logged of the width it read ("screen width 1024: large layout").
std::string width_line(const std::string& log) {
    const size_t at = log.find("screen width ");
    if (at == std::string::npos) {
        return "no width logged";
    }
    const size_t end = log.find_first_of("\r\n", at);
    return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string wrong_window_report(int template_id, int width, const std::string& display,
                                const std::string& geometry_at_start, const std::string& log) {
    // xdotool ends its output with a line break; without this the report would not stay on one
    // line, and the record file takes one line for each report.
    auto trimmed = [](std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    };
    // Gives the display's size now and at the start beside the width the program logged, which
    // shows whether the screen or the program's reading of it was off.
    return "window vemtora-" + std::to_string(template_id) + " of the other layout at a " +
           std::to_string(width) + "-pixel desk: display " + display + " geometry " +
           trimmed(xdotool(display, "getdisplaygeometry")) + " (at start " +
           trimmed(geometry_at_start) + "); the run step: " + width_line(log);
}

} // namespace

std::string utf8(const std::string& gbk) {
    return gbk_to_utf8(gbk);
}

// The key goes to whichever window has the focus, so the focus is set first and given 150 ms to
// arrive. --clearmodifiers keeps a held modifier from turning it into a shortcut.
void Window::key(const std::string& name) const {
    xdotool(display_, "windowfocus " + x_id_);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    xdotool(display_, "key --clearmodifiers " + name);
}

void Window::type(const std::string& text) const {
    xdotool(display_, "windowfocus " + x_id_);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The text may hold characters the shell would interpret, hence the quoting; the 20 ms between
    // characters let the field keep up.
    xdotool(display_, "type --delay 20 " + shell_quoted(text));
}

// The coordinates count from the window's top left corner, not the screen's, so a step doesn't
// depend on where the window was placed.
void Window::click(int x, int y) const {
    xdotool(display_, "mousemove --window " + x_id_ + " " + std::to_string(x) + " " +
                          std::to_string(y) + " click 1");
}

void Window::scroll_down(int x, int y, int notches) const {
    // X reports a wheel notch towards the user as a click of button 5
    xdotool(display_, "mousemove --window " + x_id_ + " " + std::to_string(x) + " " +
                          std::to_string(y) + " click --repeat " + std::to_string(notches) +
                          " --delay 50 5");
}

// Tells whether a window belongs to the layout not meant for this width: at 1024 the small wait
// dialog 9365 is wrong, at 1023 the large one 9364. On a narrow screen the large channel window
// counts only for the console itself; when run is given another program it passes false here.
bool window_of_other_layout(int template_id, int width, bool console) {
    constexpr int kLargeWait = 9364, kSmallWait = 9365, kLargeChannel = 9097,
                  kSmallChannel = 9368;
    if (width >= 1024) {
        return template_id == kSmallWait || template_id == kSmallChannel;
    }
    return template_id == kLargeWait || (console && template_id == kLargeChannel);
}

// A display supplied by the caller has a size unknown here, so width_ becomes 0, which switches
// off the layout check in run. The emptiness of display has to be read before it is moved into
// display_.
CashierDesk::CashierDesk(fakegw::FakeGateway& gateway, int width, std::string display)
    : gateway_(gateway), width_(display.empty() ? width : 0), display_(std::move(display)) {
    if (display_.empty()) {
        display_ = server_of_width(width).display;
    }
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // created.
    char name[] = "/tmp/vemtora-desk-XXXXXX";
    if (!mkdtemp(name)) {
        throw std::runtime_error("no program folder");
    }
    folder_ = name;
    // Each desk gets its own copy of program and library, so configuration, log and temp files of
    // different desks do not mix. copy_file throws if a source is missing.
    fs::copy_file(VEMTORA_CONSOLE_PATH, folder_ + "/VemtoraConsole");
    fs::copy_file(VEMTORA_LIBRARY_PATH, folder_ + "/libvemtora.so");
    gateway_.install_client_keys(folder_, "M0001", kPublicKeyName);
    set_merchants("mer_id=M0001\n");
    // The address and the CA file are asked of the gateway now, so it must exist before the desk
    // does.
    write_all(folder_ + "/serviceconfig.ini",
              "product_id=P01\nversion_id=1.0.0\ndevice_type=02\nsign_type=YES\nserver_url=" +
                  gateway_.https_url() + "\nca_file=" + gateway_.ca_file() + "\n");
}

CashierDesk::~CashierDesk() {
    // The overload with an error code does not throw, which a destructor must not do; a folder
    // that can't be removed is left behind.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

// Rewrites the whole file. The caller's text must bring its own line break, as in
// "mer_id=M0001\n", or public_key would end up on the same line.
void CashierDesk::set_merchants(const std::string& mer_id_line) {
    write_all(folder_ + "/vemtora_config.ini",
              mer_id_line + "public_key=" + std::string(kPublicKeyName) + "\n");
}

Outcome CashierDesk::pay(const std::string& request, const std::vector<Step>& steps,
                         int timeout_ms) {
    // An empty program path stands for the console already in the folder.
    return run("", {request}, steps, timeout_ms);
}

Outcome CashierDesk::run(const std::string& program_path, const std::vector<std::string>& args,
                         const std::vector<Step>& steps, int timeout_ms) {
    Outcome outcome;
    std::string program = folder_ + "/VemtoraConsole";
    if (!program_path.empty()) {
        // Another program is copied in beside the library and the configuration; overwriting
        // allows the same one to run again at this desk.
        program = folder_ + "/" + fs::path(program_path).filename().string();
        fs::copy_file(program_path, program, fs::copy_options::overwrite_existing);
    }
    // A file left by an earlier run at this desk would otherwise be taken for this run's answer.
    fs::remove(folder_ + "/temp/payresp.txt");
    const std::string log_path = folder_ + "/Log/" + [] {
        char day[16];
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        std::strftime(day, sizeof day, "%Y-%m-%d", &local);
        return std::string(day);
    }() + "_vemtora.log";
    // The log grows over several runs on the same day; remembering its size lets the end of this
    // method return only what this run added.
    const size_t log_start = read_all(log_path).size();
    const std::string geometry_at_start = xdotool(display_, "getdisplaygeometry");

    std::vector<std::string> env_texts;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The inherited DISPLAY is left out and the desk's own added below. With two entries it
        // would be open which one the program reads.
        if (entry.rfind("DISPLAY=", 0) != 0) {
            env_texts.push_back(entry);
        }
    }
    env_texts.push_back("DISPLAY=" + display_);
    // The pointers refer into env_texts, so they are taken only after the last push_back, which
    // could have moved the strings.
    std::vector<char*> envp;
    for (std::string& e : env_texts) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With standard input at /dev/null the program can't wait for a terminal. Its outputs go to
    // files, so it can't stall on a full pipe while this loop is busy with windows.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out_path = folder_ + "/console.out";
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string err_path = folder_ + "/console.err";
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno. There is no process to watch
    // or collect, so the outcome goes back with nothing filled in.
    if (spawned != 0) {
        return outcome;
    }

    struct Seen {
        int template_id;
        // Starts at the first sight of the window and is reset after each step on it; the settle
        // time is counted from here.
        long long since_ms;
    };
    std::map<std::string, Seen> seen; // X window id -> template
    std::set<std::string> acted;      // windows the cashier has acted on
    std::vector<std::string> order;   // X window ids by first appearance
    size_t next_step = 0;
    const long long deadline = now_ms() + timeout_ms;
    int status = 0;
    bool ended = false;
    while (now_ms() < deadline) {
        // Without blocking, this notices the program's end and collects it, so the kill calls
        // below are made only while it has not been collected.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        // every shown window; those of the library carry the role "vemtora-<template id>"
        std::istringstream ids(xdotool(display_, "search --onlyvisible --name ''"));
        std::vector<std::string> visible;
        for (std::string id; ids >> id;) {
            visible.push_back(id);
            // The role is asked for once per window; after that the id is known and xprop need not
            // run again.
            if (!seen.count(id)) {
                // WM_WINDOW_ROLE(STRING) = "vemtora-9097"
                const std::string role = run_command("DISPLAY=" + display_ + " xprop -id " + id +
                                             " WM_WINDOW_ROLE 2>/dev/null");
                // The number follows the eight characters of "vemtora-", and atoi stops at the
                // closing quote: "vemtora-9097" gives 9097.
                const size_t at = role.find("vemtora-");
                const int template_id =
                    at == std::string::npos ? 0 : std::atoi(role.c_str() + at + 8);
                if (template_id == 0) {
                    // not one of ours, or its role is not readable yet: look again next time
                    visible.pop_back();
                    continue;
                }
                seen[id] = Seen{template_id, now_ms()};
                order.push_back(id);
                outcome.windows.push_back(template_id);
                // Only the first wrong window is reported, and only at a desk whose width is
                // known.
                if (width_ > 0 && outcome.wrong_window.empty() &&
                    window_of_other_layout(template_id, width_, program_path.empty())) {
                    outcome.wrong_window = wrong_window_report(
                        template_id, width_, display_, geometry_at_start,
                        tail_from(read_all(log_path), log_start));
                }
            }
        }
        // Leaves before a step can act, since the steps were written for the other layout.
        if (!outcome.wrong_window.empty()) {
            break;
        }
        // the newest window still shown is the one the cashier looks at
        std::string newest;
        // The order list runs from oldest to newest, so the last match wins. With A, B and C seen
        // and C closed again, the result is B: a dialog becomes current again when the box over it
        // closes.
        for (const std::string& id : order) {
            for (const std::string& v : visible) {
                if (v == id) {
                    newest = id;
                }
            }
        }
        // A step runs only on the newest window, only if that has the step's template, and after
        // 400 ms of settling. A step marked fresh also refuses a window already acted on. If the
        // expected window does not come, nothing is pressed and the loop runs to the program's end
        // or the deadline.
        if (next_step < steps.size() && !newest.empty() &&
            seen[newest].template_id == steps[next_step].template_id &&
            !(steps[next_step].fresh && acted.count(newest)) &&
            now_ms() - seen[newest].since_ms >= kSettleMs) {
            acted.insert(newest);
            steps[next_step].act(Window(display_, newest, seen[newest].template_id));
            ++next_step;
            // the same window may take the next step too: it restarts its settle time
            seen[newest].since_ms = now_ms();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    // The program is still running here, so it is killed and collected; exit_code is not set in
    // this case.
    if (!outcome.wrong_window.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        // When this variable names a file, the report is appended there too, so reports of several
        // runs gather in one place.
        if (const char* record = std::getenv("VEMTORA_DESK_WRONG_WINDOWS")) {
            std::ofstream(record, std::ios::app) << outcome.wrong_window << "\n";
        }
    } else if (!ended) {
        // Collected before the kill, as the windows disappear with the program.
        outcome.diagnostics = "display " + display_ + " (" +
                              xdotool(display_, "getdisplaygeometry") + ", at start " +
                              geometry_at_start + "); shown windows: " +
                              xdotool(display_, "search --onlyvisible --name ''") +
                              "; all windows: " + xdotool(display_, "search --name ''");
        // Placed next to the desk's folder, not in it, so the picture outlasts the destructor.
        const std::string shot = folder_ + ".png";
        run_command("/usr/bin/python3 -c \"from PIL import ImageGrab; ImageGrab.grab(xdisplay='" + display_ +
            "').save('" + shot + "')\" 2>/dev/null");
        outcome.diagnostics += "; screen: " + shot;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else {
        // A program ended by a signal gets 128 plus its number, as in a shell: signal 11 gives
        // 139.
        outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The program may also end before the cashier has finished; steps left over make this false.
    outcome.all_steps_ran = next_step == steps.size();
    outcome.output = read_all(out_path);
    outcome.errors = read_all(err_path);
    outcome.payresp = read_all(folder_ + "/temp/payresp.txt");
    const std::string log = read_all(log_path);
    outcome.log = log.size() > log_start ? log.substr(log_start) : std::string();
    // Holds the PayResp blocks only; answers logged under other names are found in the log text.
    outcome.answers = logged_answers(outcome.log);
    return outcome;
}

// Builds a payment dated today for one item of quantity 1, which is why the amount serves as both
// order total and price. Both arguments go into the JSON unescaped, so they must not hold quotes
// or backslashes.
std::string pay_request(const std::string& mer_ord_id, const std::string& amount) {
    char day[16];
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    const std::string json =
        std::string(R"({"operationCode":"00","merId":"M0001","merDepId":"D0001",)") +
        R"("merTermId":"T0001","deviceId":"DEV01","merOrdDate":")" + day +
        R"(","merOrdId":")" + mer_ord_id + R"(","ordAmt":")" + amount +
        R"(","addiInfo":"run-main","ordDetail":[{"itemId":"1","itemName":"阿莫西林胶囊",)" +
        R"("itemType":"01","unit":"盒","quantity":"1","price":")" + amount +
        R"(","desc":"","std":"0.25g*24"}]})";
    return base64_encode(json, false);
}

// Builds a list with a single group, whose two gates can be told apart by the scanned code alone.
Json::Value test_gates() {
    Json::Value groups(Json::arrayValue);
    Json::Value scanned(Json::objectValue);
    scanned["showType"] = "02";
    Json::Value list(Json::arrayValue);
    auto add = [&list](const char* id, const char* name, const char* rule) {
        Json::Value gate(Json::objectValue);
        gate["gateId"] = id;
        gate["gateName"] = name;
        gate["gateLogo"] = std::string("{base}/logo/") + id + ".jpg";
        gate["gateCheckRule"] = rule;
        list.append(gate);
    };
    // The rules are regular expressions with the backslash doubled for C++. The first takes 13 and
    // sixteen more digits, eighteen in all; the second takes 28 and fourteen to twenty-two more,
    // so sixteen to twenty-four.
    add("0011", "微信支付", "13\\d{16}");
    add("0012", "支付宝", "28\\d{14,22}");
    // Assignment copies the list, so both gates must have been added before this.
    scanned["gateList"] = list;
    groups.append(scanned);
    return groups;
}

} // namespace desk
