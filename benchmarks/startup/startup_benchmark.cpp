// What a cashier waits for before the main cashier dialog, and what the till holds by then.
// Each round starts VemtoraConsole with a pay request (the gateway double answers the
// sign-in at once; the logos are already in the program folder, so none is fetched) and the
// bare wxWidgets program of bare_dialog.cpp, in turn (the order alternates), on one X server,
// and times each from its start to the map event of its dialog (9097 for the console), seen
// through SubstructureNotify on the root window. Each child is killed at that moment; its
// peak memory is the ru_maxrss of its resource usage. The floor of the time is the bare
// program's time + the sign-in's own crypto timed in a fresh process of this program (one
// RSA-2048 signature, three private decryptions, one verification, each key read from its
// PEM file) + one loopback TCP round trip. Printed: the medians of the paired ratios.
//
//   startup_benchmark [--display :N] [google benchmark flags]
// BM_Warm keeps one X server for every round (as a till's desktop is); BM_Cold starts a new
// X server for each program run. Without --display the X servers take :131 to :139.
// STARTUP_ROUNDS=n sets the warm rounds (default 15), STARTUP_COLD_ROUNDS the cold ones (5).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gateway/crypto.h"
#include "tests/fakes/gateway/crypto_util.h"
#include "tests/main_job/cashier_desk.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string g_self;            // this program, for the crypto child
std::string g_display_option;  // --display

// ---- X servers -------------------------------------------------------------------------

class XServer {
public:
    // A new Xvfb on the first free display of :131 to :139.
    void start() {
        for (int number = 131; number <= 139; ++number) {
            const std::string name = ":" + std::to_string(number);
            if (std::ifstream("/tmp/.X11-unix/X" + std::to_string(number)).good() ||
                std::ifstream("/tmp/.X" + std::to_string(number) + "-lock").good()) {
                continue;
            }
            pid_ = fork();
            if (pid_ == 0) {
                const int null = open("/dev/null", O_RDWR);
                dup2(null, 1);
                dup2(null, 2);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                       "tcp", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 500; ++i) {
                // held open until stop(): an X server resets when its last client leaves
                if ((probe_ = XOpenDisplay(name.c_str()))) {
                    name_ = name;
                    return;
                }
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    break; // taken after all: try the next number
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            stop();
        }
        throw std::runtime_error("no X server starts on :131 to :139");
    }
    void use(const std::string& name) { name_ = name; }
    // The display given (--display), else a new Xvfb.
    void start_or_use(const std::string& given) {
        if (given.empty()) {
            start();
        } else {
            use(given);
        }
    }
    void stop() {
        if (probe_) {
            XCloseDisplay(probe_);
            probe_ = nullptr;
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        name_.clear();
    }
    ~XServer() { stop(); }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    Display* probe_ = nullptr;
    std::string name_;
};

// Map events of top-level windows, with the role each window carries.
class MapWatch {
public:
    explicit MapWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) {
            throw std::runtime_error("cannot open " + display);
        }
        role_atom_ = XInternAtom(display_, "WM_WINDOW_ROLE", False);
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, True);
    }
    ~MapWatch() { XCloseDisplay(display_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    void drain() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    // Waits for a window whose role is `role` ("" for the first one) to be mapped; the
    // moment it was seen, or false when the child ends or the time runs out first. Every
    // role mapped meanwhile is added to `roles`.
    bool wait(const std::string& role, pid_t child, Clock::time_point& when,
              std::vector<std::string>& roles, std::vector<Clock::time_point>& times) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type != MapNotify || event.xmap.override_redirect) {
                    continue;
                }
                const Clock::time_point seen = Clock::now();
                const std::string mapped = role_of(event.xmap.window);
                roles.push_back(mapped);
                times.push_back(seen);
                if (role.empty() || mapped == role) {
                    when = seen;
                    return true;
                }
            }
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, 2);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                return false;
            }
        }
        return false;
    }

private:
    std::string role_of(Window window) {
        XTextProperty text{};
        std::string role;
        if (XGetTextProperty(display_, window, &text, role_atom_) && text.value) {
            role.assign(reinterpret_cast<const char*>(text.value), text.nitems);
            XFree(text.value);
        }
        return role;
    }

    Display* display_;
    Atom role_atom_;
};

// ---- the programs ----------------------------------------------------------------------

struct Run {
    bool ok = false;
    double ms = 0;
    double peak_mb = 0;
    double cpu_ms = 0; // user and system time up to the map
    std::vector<std::string> roles;
    std::vector<double> map_ms; // when each of roles was mapped, from the start
};

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& display, const std::string& out_path) {
    std::vector<std::string> env_texts;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) {
            env_texts.emplace_back(*e);
        }
    }
    env_texts.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& e : env_texts) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// One program from its start to its dialog's map; ended there.
Run run_to_map(MapWatch& watch, const std::string& display, const std::string& program,
               const std::vector<std::string>& args, const std::string& role,
               const std::string& out_path) {
    Run run;
    watch.drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(program, args, display, out_path);
    if (pid < 0) {
        return run;
    }
    Clock::time_point mapped;
    std::vector<Clock::time_point> times;
    run.ok = watch.wait(role, pid, mapped, run.roles, times);
    for (const Clock::time_point& t : times) {
        run.map_ms.push_back(ms_since(start, t));
    }
    if (const char* dump = std::getenv("STARTUP_SMAPS")) {
        // where the memory lies at the map, for a look at what holds it
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps", std::ios::binary);
        std::ofstream(std::string(dump) + "." + std::to_string(pid), std::ios::binary)
            << in.rdbuf();
    }
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.ms = ms_since(start, mapped);
    run.peak_mb = usage.ru_maxrss / 1024.0;
    run.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return run;
}

// ---- the floor's other parts -----------------------------------------------------------

// The sign-in's client-side crypto, in a fresh process: `startup_benchmark --crypto DIR`
// prints the milliseconds. DIR holds the keys and the blocks prepared by prepare_crypto.
int crypto_child(const std::string& dir) {
    auto read = [&dir](const char* name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string blocks[3] = {read("block1"), read("block2"), read("block3")};
    const std::string signed_text = read("signed_text");
    const std::string signature = read("signature");
    const Clock::time_point start = Clock::now();
    std::string out;
    bool ok = rsa_sign_file("the sign-in request's sign string", dir + "/M0001_pri.pem", out);
    for (const std::string& block : blocks) {
        ok = rsa_decrypt_file(block, dir + "/M0001_pri.pem", out) && ok;
    }
    ok = rsa_verify_file(signed_text, signature, dir + "/server_pub.pem") == 1 && ok;
    const double ms = ms_since(start, Clock::now());
    std::printf("%s %.3f\n", ok ? "ok" : "failed", ms);
    return ok ? 0 : 1;
}

void prepare_crypto(const fakegw::FakeGateway& gateway, const std::string& folder,
                    const std::string& dir) {
    std::string error;
    fakegw::PkeyPtr merchant = fakegw::load_public_key_file(gateway.merchant_public_key_file(),
                                                            &error);
    fakegw::PkeyPtr server = fakegw::load_private_key_file(gateway.server_private_key_file(),
                                                           &error);
    if (!merchant || !server) {
        throw std::runtime_error("test keys: " + error);
    }
    auto write = [&dir](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    };
    const char* keys[3] = {"0123456789ABCDEF0123456789ABCDEF", "FEDCBA9876543210FEDCBA98",
                           "00112233445566778899AABB"};
    for (int i = 0; i < 3; ++i) {
        std::string block;
        if (!fakegw::rsa_raw_encrypt_text(merchant.get(), keys[i], &block)) {
            throw std::runtime_error("cannot encrypt a key block");
        }
        write("block" + std::to_string(i + 1), fakegw::base64_encode(block));
    }
    const std::string text = "resultCode=0000&resultDesc=ok&token=T";
    std::string signature;
    if (!fakegw::rsa_sha1_sign(server.get(), text, &signature)) {
        throw std::runtime_error("cannot sign");
    }
    write("signed_text", text);
    write("signature", fakegw::base64_encode(signature));
    std::ifstream pri(folder + "/M0001_pri.pem", std::ios::binary);
    std::ifstream pub(folder + "/server_pub.pem", std::ios::binary);
    std::ofstream(dir + "/M0001_pri.pem", std::ios::binary) << pri.rdbuf();
    std::ofstream(dir + "/server_pub.pem", std::ios::binary) << pub.rdbuf();
}

double crypto_ms(const std::string& dir) {
    const std::string out_path = dir + "/crypto.out";
    const pid_t pid = spawn(g_self, {"--crypto", dir}, ":0", out_path);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out_path);
    std::string verdict;
    double ms = 0;
    in >> verdict >> ms;
    if (verdict != "ok") {
        throw std::runtime_error("the sign-in's crypto failed in its child");
    }
    return ms;
}

// One TCP round trip on the loopback: connect, one small request, its answer.
double round_trip_ms() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread server([listener] {
        const int peer = accept(listener, nullptr, nullptr);
        char buffer[64];
        if (peer >= 0 && read(peer, buffer, sizeof buffer) > 0) {
            (void)!write(peer, "answer", 6);
        }
        if (peer >= 0) {
            close(peer);
        }
    });
    const Clock::time_point start = Clock::now();
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    (void)!write(client, "request", 7);
    char buffer[64];
    (void)!read(client, buffer, sizeof buffer);
    const double ms = ms_since(start, Clock::now());
    close(client);
    server.join();
    close(listener);
    return ms;
}

// ---- the rounds ------------------------------------------------------------------------

struct Setup {
    fakegw::FakeGateway gateway;
    std::unique_ptr<desk::CashierDesk> desk;
    std::string crypto_dir;
    std::string request;

    Setup() {
        gateway.set_gates(desk::test_gates());
        // a desk on a display it never starts: each round names its own X server
        desk = std::make_unique<desk::CashierDesk>(gateway, 1280, ":0");
        crypto_dir = desk->folder() + "/crypto";
        mkdir(crypto_dir.c_str(), 0700);
        prepare_crypto(gateway, desk->folder(), crypto_dir);
        request = desk::pay_request("STARTUP-BENCH");
    }
};

Setup& setup() {
    static Setup instance;
    return instance;
}

struct Round {
    Run console;
    Run bare;
    double crypto_ms = 0;
    double round_trip_ms = 0;
};

Run run_console(MapWatch& watch, const std::string& display) {
    Setup& s = setup();
    return run_to_map(watch, display, s.desk->folder() + "/VemtoraConsole", {s.request},
                      "vemtora-9097", s.desk->folder() + "/console.out");
}

Run run_bare(MapWatch& watch, const std::string& display) {
    return run_to_map(watch, display, BARE_DIALOG_PATH, {}, "", setup().desk->folder() + "/bare.out");
}

void check(const Run& run, const char* what) {
    if (!run.ok) {
        std::string roles;
        for (const std::string& r : run.roles) {
            roles += " [" + r + "]";
        }
        throw std::runtime_error(std::string(what) + " did not map its dialog; mapped:" + roles);
    }
}

// The programs in turn; odd rounds start with the bare program.
Round run_round(int index, const std::function<Run(bool console)>& run_one) {
    Round round;
    if (index % 2 == 0) {
        round.console = run_one(true);
        round.bare = run_one(false);
    } else {
        round.bare = run_one(false);
        round.console = run_one(true);
    }
    check(round.console, "VemtoraConsole");
    check(round.bare, "the bare wx program");
    round.crypto_ms = crypto_ms(setup().crypto_dir);
    round.round_trip_ms = round_trip_ms();
    return round;
}

void report(benchmark::State& state, const char* kind, const std::vector<Round>& rounds) {
    std::vector<double> time_ratios, memory_ratios, console_ms, bare_ms, floor_ms, crypto,
        trips, console_mb, bare_mb, console_cpu, bare_cpu;
    for (const Round& r : rounds) {
        const double floor = r.bare.ms + r.crypto_ms + r.round_trip_ms;
        time_ratios.push_back(r.console.ms / floor);
        memory_ratios.push_back(r.console.peak_mb / r.bare.peak_mb);
        console_ms.push_back(r.console.ms);
        bare_ms.push_back(r.bare.ms);
        floor_ms.push_back(floor);
        crypto.push_back(r.crypto_ms);
        trips.push_back(r.round_trip_ms);
        console_mb.push_back(r.console.peak_mb);
        bare_mb.push_back(r.bare.peak_mb);
        console_cpu.push_back(r.console.cpu_ms);
        bare_cpu.push_back(r.bare.cpu_ms);
    }
    state.counters["time_ratio"] = median(time_ratios);
    state.counters["memory_ratio"] = median(memory_ratios);
    state.counters["console_ms"] = median(console_ms);
    state.counters["floor_ms"] = median(floor_ms);
    state.counters["console_MB"] = median(console_mb);
    state.counters["bare_MB"] = median(bare_mb);
    std::string roles;
    for (const std::string& r : rounds.front().console.roles) {
        roles += " " + r;
    }
    // the wait dialog's map, as a step on the way
    std::vector<double> first_map;
    for (const Round& r : rounds) {
        if (r.console.map_ms.size() > 1) {
            first_map.push_back(r.console.map_ms.front());
        }
    }
    roles += " ; the first one mapped after " + std::to_string(median(first_map)) + " ms";
    std::fprintf(stderr,
                 "\n%s, %zu rounds (medians):\n"
                 "  console start to 9097 mapped  %7.1f ms  (windows mapped:%s)\n"
                 "  bare wx program to its dialog %7.1f ms\n"
                 "  sign-in crypto, fresh process %7.2f ms\n"
                 "  loopback round trip           %7.2f ms\n"
                 "  floor                         %7.1f ms\n"
                 "  TIME RATIO (paired)           %7.2f   (goal: at most 2.0)\n"
                 "  processor time: console %.1f ms, bare %.1f ms\n"
                 "  peak memory: console %.1f MB, bare %.1f MB\n"
                 "  MEMORY RATIO (paired)         %7.2f   (goal: at most 1.8)\n\n",
                 kind, rounds.size(), median(console_ms), roles.c_str(), median(bare_ms),
                 median(crypto), median(trips), median(floor_ms), median(time_ratios),
                 median(console_cpu), median(bare_cpu), median(console_mb), median(bare_mb), median(memory_ratios));
}

int rounds_from(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// One X server for every round; a warm-up round first (it fetches the logos once and
// caches what the X server caches).
void BM_Warm(benchmark::State& state) {
    XServer server;
    server.start_or_use(g_display_option);
    MapWatch watch(server.name());
    auto run_one = [&](bool console) {
        return console ? run_console(watch, server.name()) : run_bare(watch, server.name());
    };
    run_round(0, run_one);
    std::vector<Round> rounds;
    for (auto _ : state) {
        rounds.push_back(run_round(static_cast<int>(rounds.size()), run_one));
        state.SetIterationTime(rounds.back().console.ms / 1000.0);
    }
    report(state, "warm X server", rounds);
    if (const char* keep = std::getenv("STARTUP_LOG")) {
        // the consoles' log lines, for a look at where the time went
        std::error_code ignored;
        std::filesystem::remove_all(keep, ignored);
        std::filesystem::copy(setup().desk->folder() + "/Log", keep, ignored);
    }
}

// A fresh X server for each program run: nothing cached on its root window yet.
void BM_Cold(benchmark::State& state) {
    auto run_one = [](bool console) {
        XServer server;
        server.start_or_use(g_display_option);
        MapWatch watch(server.name());
        return console ? run_console(watch, server.name()) : run_bare(watch, server.name());
    };
    run_one(true); // the logos, once
    std::vector<Round> rounds;
    for (auto _ : state) {
        rounds.push_back(run_round(static_cast<int>(rounds.size()), run_one));
        state.SetIterationTime(rounds.back().console.ms / 1000.0);
    }
    report(state, "fresh X server for each run", rounds);
}

} // namespace

int main(int argc, char** argv) {
    g_self = argv[0];
    if (argc == 3 && std::strcmp(argv[1], "--crypto") == 0) {
        return crypto_child(argv[2]);
    }
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--display") == 0 && i + 1 < argc) {
            g_display_option = argv[++i];
        } else {
            rest.push_back(argv[i]);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    benchmark::RegisterBenchmark("BM_Warm", BM_Warm)
        ->Iterations(rounds_from("STARTUP_ROUNDS", 15))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Cold", BM_Cold)
        ->Iterations(rounds_from("STARTUP_COLD_ROUNDS", 5))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
