// Writes log lines from a program folder of its own.
//   log_probe <message> <level> [suffix]   one line; prints exe_dir() and the result
//   log_probe --steps <step>...            steps in one process, one result a line:
//     log:<message>       a line at level "INFO"; prints 1 or 0
//     rm-file             removes today's file
//     rm-dir              removes the Log folder with all it holds
//     mv-file:<name>      renames today's file to <name> in the Log folder
//     ln-file:<name>      gives today's file a second name <name> in the Log folder
//     over-file           renames a new file holding a line "other" onto today's file
//     mv-dir:<name>       renames the Log folder to <name> in the program folder
//     link-log:<name>     makes the Log folder a symbolic link to a new folder <name> in the
//                         program folder (in place of the folder or link there)
//     fork:<message>      a child process writes a line and ends; prints its result
//     tz:<zone>           switches the local time zone (a POSIX TZ text)
//     name                prints today's file name
//     threads:<n>:<lines> n threads, each writing <lines> lines "<thread>-<i>-<40 letters>";
//                         prints how many were written
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gateway/logger.h"
#include "platform/program_paths.h"

namespace {

int steps(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        const std::string today = log_dir() + "/" + log_file_name();
        if (step.rfind("log:", 0) == 0) {
            std::printf("%d\n", write_log(step.substr(4), "INFO"));
        } else if (step == "rm-file") {
            std::remove(today.c_str());
        } else if (step == "rm-dir") {
            std::system(("rm -rf '" + log_dir() + "'").c_str());
        } else if (step.rfind("mv-file:", 0) == 0) {
            std::rename(today.c_str(), (log_dir() + "/" + step.substr(8)).c_str());
        } else if (step.rfind("ln-file:", 0) == 0) {
            link(today.c_str(), (log_dir() + "/" + step.substr(8)).c_str());
        } else if (step == "over-file") {
            const std::string other = log_dir() + "/other.tmp";
            if (FILE* file = std::fopen(other.c_str(), "wb")) {
                std::fputs("2026-12-21 22:00:00:  INFO other\r\n", file);
                std::fclose(file);
            }
            std::rename(other.c_str(), today.c_str());
        } else if (step.rfind("mv-dir:", 0) == 0) {
            std::rename(log_dir().c_str(), (exe_dir() + "/" + step.substr(7)).c_str());
        } else if (step.rfind("link-log:", 0) == 0) {
            const std::string target = step.substr(9);
            mkdir((exe_dir() + "/" + target).c_str(), 0750);
            std::system(("rm -rf '" + log_dir() + "'").c_str());
            symlink(target.c_str(), log_dir().c_str());
        } else if (step.rfind("fork:", 0) == 0) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                _exit(write_log(step.substr(5), "INFO") == 1 ? 0 : 1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            std::printf("%d\n", WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0);
        } else if (step == "name") {
            std::printf("%s\n", log_file_name().c_str());
        } else if (step.rfind("tz:", 0) == 0) {
            setenv("TZ", step.substr(3).c_str(), 1);
            tzset();
        } else if (step.rfind("threads:", 0) == 0) {
            const size_t colon = step.find(':', 8);
            const int threads = std::atoi(step.substr(8, colon - 8).c_str());
            const int lines = std::atoi(step.substr(colon + 1).c_str());
            std::atomic<int> written{0};
            std::vector<std::thread> running;
            for (int t = 0; t < threads; ++t) {
                running.emplace_back([t, lines, &written] {
                    const char letter = static_cast<char>('a' + t);
                    for (int n = 0; n < lines; ++n) {
                        written += write_log(std::string(1, letter) + "-" + std::to_string(n) +
                                                 "-" + std::string(40, letter),
                                             "INFO");
                    }
                });
            }
            for (std::thread& thread : running) {
                thread.join();
            }
            std::printf("%d\n", written.load());
        }
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--steps") {
        return steps(argc, argv);
    }
    if (argc > 3) {
        set_log_suffix(argv[3]);
    }
    int r = write_log(argc > 1 ? argv[1] : "", argc > 2 ? argv[2] : "");
    std::printf("%s\n%d\n", exe_dir().c_str(), r);
    return 0;
}
