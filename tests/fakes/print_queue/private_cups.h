#pragma once
// A CUPS scheduler of the test's own: cupsd started from a configuration in a temporary
// folder (its own server root, spool, cache, state and logs), listening only on a domain
// socket there, with queues whose device is the job file backend. Nothing of the machine's
// printing system is read or changed; the test's process is pointed at it through its own
// environment.
//
//   fakecups::PrivateCups cups;
//   ASSERT_TRUE(cups.start({{"receipts"}, {"paused", false, false}}, error)) << error;
//   cups.make_default("receipts");      // this process prints there now
//   ... print ...
//   ASSERT_TRUE(cups.wait_for_jobs(1, 10000)) << cups.log();

#include <string>
#include <sys/types.h>
#include <vector>

namespace fakecups {

struct Queue {
    std::string name;
    bool idle = true;      // false: the queue is stopped
    bool accepting = true; // false: it refuses jobs
};

struct Job {
    int id = 0;
    std::string title;
    std::string content_type;
    std::string document; // the bytes the queue's device received
};

class PrivateCups {
public:
    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Why the scheduler cannot run on this machine (it is not installed); "" when it can.
    static std::string missing();

    // Writes the configuration with these queues (the first is the server's default) and
    // starts cupsd; false with the reason (and the scheduler's log) when it did not come up.
    bool start(const std::vector<Queue>& queues, std::string& error);
    void stop();

    const std::string& socket() const { return socket_; }
    // This process's printing goes to the scheduler, with queue as its default destination:
    // CUPS_SERVER and LPDEST in the process's environment, and the CUPS library's cached
    // server of the calling thread forgotten.
    void make_default(const std::string& queue) const;

    // The jobs the queues' devices received so far, by job id.
    std::vector<Job> jobs() const;
    bool wait_for_jobs(size_t count, int timeout_ms) const;
    // Every job the scheduler holds or held, on any queue and in any state; -1 when it
    // cannot be asked.
    int job_count() const;
    // The scheduler's error log, for the message of a failed check.
    std::string log() const;

private:
    bool write_configuration(const std::vector<Queue>& queues, std::string& error);
    bool wait_until_listening(int timeout_ms);

    std::string folder_;
    std::string socket_;
    std::string jobs_folder_;
    pid_t pid_ = -1;
};

} // namespace fakecups
