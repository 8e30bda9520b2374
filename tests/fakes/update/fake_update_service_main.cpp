// fake_update_service: the test update service. An HTTP and an HTTPS listener on 127.0.0.1,
// each on a free port, sharing one state:
//   POST /api/spos/query_upgrade_simply  the update check: the next scripted answer, else the
//                                        default one (no upgrade offered)
//   GET  /files/<id>                     a file the test put there, with its fault
//   /__control/...                       scripting and the record (JSON bodies, over http)
// Every request is recorded, downloads with the bytes sent and whether the body went out whole.
// Usage: fake_update_service --tls CERT KEY [--port-file FILE] [--parent-pid PID]
// It prints "PORT http <port>", "PORT https <port>" and "READY" on standard output and into
// the port file (written whole, then renamed), and runs until SIGTERM, SIGINT,
// POST /__control/shutdown or the death of the parent process named by --parent-pid.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <json/json.h>

#include "tests/fakes/listener/listener_set.h"

namespace {

// Runs two httplib servers, one plain and one over TLS, whose handlers share a single
// UpdateService, so scripting and records are common to both. Control requests fill a queue of
// answers and a map of files; update checks and downloads take from these and append a JSON record
// of what arrived and what was answered. Handlers run on the servers' threads, so one mutex guards
// that state, and it is released before a pause or a body transfer. An atomic flag ends pauses
// early and lets main leave its wait and stop the listeners.
const char kHost[] = "127.0.0.1";
const char kUpdatePath[] = "/api/spos/query_upgrade_simply";

// One scripted reply to an update check. answer_from fills it from a control body; update_check
// copies it out under the lock and waits delay_ms afterwards.
struct Answer {
    int status = 200;
    std::string body;
    int delay_ms = 0;
};

// A file served under /files/<id>.
struct ServedFile {
    std::string content;
    int status = 200;
    long chunk = 0;         // > 0: sent in pieces of this size ...
    int chunk_delay_ms = 0; // ... with this pause before each
    long cut_after = -1;    // >= 0: the full length announced, the connection dropped here
    std::string location;   // a redirect to this URL (status 302 unless given)
};

std::string write_json(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// Turns both a syntax error and an exception from the reader (too deep nesting, for instance) into
// false, so request bytes that are not JSON cannot throw out of a handler. The reader gets begin
// and end pointers, so a zero byte does not cut the text short.
bool parse_json(const std::string& text, Json::Value* out) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string error;
    try {
        return reader->parse(text.data(), text.data() + text.size(), out, &error);
    } catch (...) {
        return false;
    }
}

// Binary mode keeps the bytes unchanged. A path that cannot be opened gives an empty string, not
// an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names of entries that httplib puts among a request's headers itself, describing the connection.
// The client did not send them, so base_record leaves them out of the record.
bool is_pseudo_header(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

class UpdateService {
public:
    // Uses reset() so that a new service and one reset by its owner start from the same state,
    // default answer included.
    UpdateService() { reset(); }

    // Takes the mutex itself, so it must not be called by code that already holds it. seq_ is left
    // alone: record numbers go on rising after a reset.
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.clear();
        default_answer_ = Answer{200, "{\"isUpgrade\":\"0\",\"resultCode\":\"0000\"}", 0};
        files_.clear();
        records_.clear();
    }

    // The update check: recorded, then answered from the script.
    void update_check(const std::string& listener, const httplib::Request& req,
                      httplib::Response& res) {
        Answer answer;
        {
            // Numbering the record, taking the answer and storing the record happen under one
            // lock. With two checks arriving together, the one with the lower seq therefore gets
            // the earlier answer.
            std::lock_guard<std::mutex> lock(mutex_);
            Json::Value record = base_record("update", listener, req);
            Json::Value body;
            // A body that is valid JSON but not an object, such as [1], counts as not parsed, and
            // the record then has no "members" entry.
            record["parsed"] = parse_json(req.body, &body) && body.isObject();
            if (record["parsed"].asBool()) {
                for (const std::string& name : body.getMemberNames()) {
                    record["members"][name] = body[name];
                }
            }
            // A queued answer is used once and removed; the default is copied and stays for later
            // checks.
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            } else {
                answer = default_answer_;
            }
            record["status"] = answer.status;
            records_.push_back(record);
        }
        // Waits after the lock is released, so a slow answer holds up neither other requests nor
        // control commands. The record is already stored, so a test can see the check while its
        // answer is still pending.
        pause(answer.delay_ms);
        res.status = answer.status;
        res.set_content(answer.body, "application/json;charset=UTF-8");
    }

    // Chooses the response in a fixed order: unknown id, redirect, refusal, empty body, then a
    // body sent by a provider. The route pattern guarantees the "/files/" prefix and at least one
    // character after it, which the substr below relies on.
    void download(const std::string& listener, const httplib::Request& req,
                  httplib::Response& res) {
        const std::string id = req.path.substr(std::string("/files/").size());
        ServedFile file;
        size_t index = 0;
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Json::Value record = base_record("download", listener, req);
            record["file"] = id;
            auto found = files_.find(id);
            known = found != files_.end();
            if (known) {
                // Works on a copy, so a control command that replaces or clears the file does not
                // disturb a download under way.
                file = found->second;
            }
            // This must agree with the status set on the response below. A redirect left at the
            // default 200 becomes 302, one given 301 stays 301, and a file without a location
            // keeps its own status.
            record["status"] = !known                                         ? 404
                               : !file.location.empty() && file.status == 200 ? 302
                                                                              : file.status;
            record["bytes_sent"] = 0;
            record["complete"] = false;
            records_.push_back(record);
            // Keeps the position and not a reference: records_ is a vector, and records added by
            // other requests can move its elements while this body is still being sent.
            index = records_.size() - 1;
        }
        if (!known) {
            res.status = 404;
            res.set_content("no such file", "text/plain");
            return;
        }
        if (!file.location.empty()) {
            res.status = file.status == 200 ? 302 : file.status;
            res.set_header("Location", file.location);
            return;
        }
        res.status = file.status;
        // A status other than 200 sends a short text in place of the content; chunk, delay and cut
        // have no effect here.
        if (file.status != 200) {
            res.set_content("refused", "text/plain");
            return;
        }
        if (file.content.empty() && file.cut_after < 0) {
            // A provider of no bytes would be taken for one of unknown length, never ending.
            res.set_content("", "application/octet-stream");
            note_sent(index, 0, true);
            return;
        }
        // The provider runs after this method has returned, so the content must outlive the local
        // file. The lambda shares ownership of it, which also lets httplib copy the callback
        // without copying the bytes.
        auto body = std::make_shared<std::string>(std::move(file.content));
        const long cut = file.cut_after;
        // Without a chunk size the piece is the whole body, limited further down by the length
        // httplib asks for.
        const size_t chunk = file.chunk > 0 ? static_cast<size_t>(file.chunk) : body->size();
        const int delay = file.chunk_delay_ms;
        // The provider sends the body piece by piece and notes how far it came; returning
        // false drops the connection.
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [this, body, cut, chunk, delay,
                                  index](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // The cut is reached on the call after the last piece. With
                                     // 10 bytes, chunk 4 and cut 6, the calls send 4 bytes at
                                     // offset 0 and 2 at offset 4, then drop the connection at
                                     // offset 6; the record shows 6 bytes and not complete. A cut
                                     // at or past the body's end never takes effect.
                                     if (cut >= 0 && offset >= static_cast<size_t>(cut)) {
                                         return false;
                                     }
                                     size_t count = std::min(length, std::max<size_t>(chunk, 1));
                                     if (cut >= 0) {
                                         // Cannot wrap below zero, because the check above has
                                         // already returned for an offset at or past the cut.
                                         count = std::min(count, static_cast<size_t>(cut) - offset);
                                     }
                                     // The pause comes before each piece, so the first one is
                                     // delayed too.
                                     pause(delay);
                                     if (!sink.write(body->data() + offset, count)) {
                                         return false;
                                     }
                                     // Noted after the write has succeeded, so a piece the
                                     // connection refused is not counted. The number is the
                                     // position reached in the body, not the size of this piece.
                                     note_sent(index, offset + count,
                                               offset + count == body->size());
                                     return true;
                                 });
    }

    // Catches what the other routes did not match and records it, so a test can notice a request
    // to a wrong path or with the wrong method.
    void other(const std::string& listener, const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Json::Value record = base_record("other", listener, req);
            record["status"] = 404;
            records_.push_back(record);
        }
        res.status = 404;
        res.set_content("not found", "text/plain");
    }

    // The control interface; false with error for a body it cannot use.
    bool control(const std::string& command, const std::string& text, Json::Value* result,
                 std::string* error) {
        // An empty text leaves this empty object in place, so commands without parameters, such as
        // ping, need no body.
        Json::Value body(Json::objectValue);
        if (!text.empty() && (!parse_json(text, &body) || !body.isObject())) {
            *error = "the body is no JSON object";
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (command == "answers") {
            // Collected here first and applied after all have passed, so one bad answer in a list
            // leaves the queue and the default unchanged.
            std::vector<Answer> answers;
            for (const Json::Value& spec : body["answers"]) {
                Answer a;
                if (!answer_from(spec, &a, error)) {
                    return false;
                }
                answers.push_back(a);
            }
            // A missing mode reads as an empty string and means appending to the queue.
            if (body["mode"].asString() == "default") {
                if (answers.size() != 1) {
                    *error = "a default is one answer";
                    return false;
                }
                default_answer_ = answers.front();
            } else {
                answers_.insert(answers_.end(), answers.begin(), answers.end());
            }
        } else if (command == "file") {
            ServedFile file;
            if (!body["id"].isString() || body["id"].asString().empty()) {
                *error = "a file needs an id";
                return false;
            }
            if (body["content_file"].isString()) {
                // The content comes by path, read from disk by this process, so its size is not
                // bound by the payload limit set in route().
                file.content = read_file(body["content_file"].asString());
            }
            file.status = body.get("status", 200).asInt();
            file.chunk = body.get("chunk", 0).asInt();
            file.chunk_delay_ms = body.get("chunk_delay_ms", 0).asInt();
            file.cut_after = body.get("cut_after", -1).asInt();
            file.location = body.get("location", "").asString();
            // Using an id again replaces the file kept under it.
            files_[body["id"].asString()] = file;
        } else if (command == "requests") {
            // Builds a copy under the lock. A download still running appears with the bytes noted
            // so far and complete still false.
            Json::Value list(Json::arrayValue);
            for (const Json::Value& record : records_) {
                list.append(record);
            }
            (*result)["requests"] = list;
        } else if (command == "pending") {
            (*result)["pending"] = static_cast<Json::UInt64>(answers_.size());
        } else if (command == "clear_requests") {
            records_.clear();
        } else if (command == "reset") {
            // Repeats the steps of reset() because mutex_ is already held here and is not
            // recursive; calling reset() would lock it a second time.
            answers_.clear();
            default_answer_ = Answer{200, "{\"isUpgrade\":\"0\",\"resultCode\":\"0000\"}", 0};
            files_.clear();
            records_.clear();
        } else if (command == "shutdown") {
            // Sets the flag and still answers ok; main sees it through stop_requested() and does
            // the actual stopping.
            stop_ = true;
        } else if (command != "ping") {
            *error = "unknown command " + command;
            return false;
        }
        (*result)["ok"] = true;
        return true;
    }

    bool stop_requested() const { return stop_; }
    void request_stop() { stop_ = true; }

private:
    // Checks for an object first, since jsoncpp does not allow looking up a member by name in a
    // value such as a number or an array. The body is a string sent as it stands, so a test can
    // also script text that is not JSON.
    static bool answer_from(const Json::Value& spec, Answer* a, std::string* error) {
        if (!spec.isObject() || !spec["body"].isString()) {
            *error = "an answer needs a body";
            return false;
        }
        a->body = spec["body"].asString();
        a->status = spec.get("status", 200).asInt();
        a->delay_ms = spec.get("delay_ms", 0).asInt();
        return true;
    }

    // The caller must hold mutex_, because this advances seq_. The first record gets number 1.
    Json::Value base_record(const char* kind, const std::string& listener,
                            const httplib::Request& req) {
        Json::Value record(Json::objectValue);
        record["seq"] = static_cast<Json::Int64>(++seq_);
        record["kind"] = kind;
        record["listener"] = listener;
        record["method"] = req.method;
        record["path"] = req.path;
        // The target is the request line's text with any query string, while path comes without
        // it.
        record["target"] = req.target;
        record["body"] = req.body;
        Json::Value headers(Json::arrayValue);
        for (const auto& header : req.headers) {
            if (!is_pseudo_header(header.first)) {
                // Stored as name and value pairs in a list, not as object members, so a header
                // sent twice shows up twice.
                Json::Value row(Json::arrayValue);
                row.append(header.first);
                row.append(header.second);
                headers.append(row);
            }
        }
        record["headers"] = headers;
        return record;
    }

    // Locks the mutex itself. It is called from the provider, long after download() has released
    // it, and from download() outside its locked block.
    void note_sent(size_t index, size_t bytes, bool complete) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (index < records_.size()) {
            records_[index]["bytes_sent"] = static_cast<Json::UInt64>(bytes);
            records_[index]["complete"] = complete;
        }
    }

    // A pause that ends early when the server stops.
    void pause(int ms) const {
        // Sleeps in steps of at most 10 ms and looks at the flag between them: 25 ms is slept as
        // 10, 10 and 5. Zero or a negative value returns at once.
        for (int waited = 0; waited < ms && !stop_; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, ms - waited)));
        }
    }

    // Guards the answers, the files, the records and seq_. stop_ is atomic instead, as pause() and
    // main read it without the lock.
    std::mutex mutex_;
    std::deque<Answer> answers_;
    Answer default_answer_;
    std::map<std::string, ServedFile> files_;
    std::vector<Json::Value> records_;
    long seq_ = 0;
    std::atomic<bool> stop_{false};
};

// The handlers keep a reference to service, which must outlive the server, and a copy of name,
// whose argument ends with this call. httplib takes the first matching pattern in order of
// registration, so the catch-all patterns have to come last.
void route(httplib::Server& server, UpdateService& service, const std::string& name) {
    server.Post(kUpdatePath, [&service, name](const httplib::Request& req, httplib::Response& res) {
        service.update_check(name, req, res);
    });
    server.Get("/files/.+", [&service, name](const httplib::Request& req, httplib::Response& res) {
        service.download(name, req, res);
    });
    // Control requests are not recorded, so reading the record does not add to it. A command that
    // fails answers 400 with the reason as "error".
    auto control = [&service](const httplib::Request& req, httplib::Response& res) {
        Json::Value result(Json::objectValue);
        std::string error;
        const std::string command = req.path.substr(std::string("/__control/").size());
        if (service.control(command, req.body, &result, &error)) {
            res.set_content(write_json(result), "application/json");
        } else {
            Json::Value answer(Json::objectValue);
            answer["error"] = error;
            res.status = 400;
            res.set_content(write_json(answer), "application/json");
        }
    };
    server.Post("/__control/.+", control);
    server.Get("/__control/.+", control);
    auto other = [&service, name](const httplib::Request& req, httplib::Response& res) {
        service.other(name, req, res);
    };
    server.Get(".*", other);
    server.Post(".*", other);
    // Request bodies may hold up to 1048576 bytes (1 MiB).
    server.set_payload_max_length(1 << 20);
}

} // namespace

int main(int argc, char** argv) {
    std::string cert, key, port_file;
    pid_t parent = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Asks for both values to be present; "--tls CERT" with no key falls through to the last
        // branch and is treated as a usage error.
        if (arg == "--tls" && i + 2 < argc) {
            cert = argv[++i];
            key = argv[++i];
        } else if (arg == "--port-file" && i + 1 < argc) {
            port_file = argv[++i];
        } else if (arg == "--parent-pid" && i + 1 < argc) {
            parent = static_cast<pid_t>(std::strtol(argv[++i], nullptr, 10));
        } else {
            // Clearing cert sends an unknown or incomplete option to the usage message below, even
            // when a valid --tls came before it.
            cert.clear();
            break;
        }
    }
    if (cert.empty()) {
        std::cerr << "usage: fake_update_service --tls CERT KEY [--port-file FILE] "
                     "[--parent-pid PID]\n";
        return 2;
    }
    // Comes before any server thread is started, because a new thread inherits the signal mask of
    // the one that creates it.
    const sigset_t stop_signals = fakesvc::block_stop_signals();

    // Declared before the servers so that it is destroyed after them; their handlers refer to it.
    UpdateService service;
    httplib::Server http;
    httplib::SSLServer https(cert.c_str(), key.c_str());
    if (!https.is_valid()) {
        std::cerr << "fake_update_service: cannot use the certificate " << cert << "\n";
        return 1;
    }
    route(http, service, "http");
    route(https, service, "https");
    fakesvc::ListenerSet listeners("fake_update_service");
    listeners.add("http", http);
    listeners.add("https", https);
    if (!listeners.bind(kHost)) {
        return 1;
    }
    if (listeners.announce(port_file, true)) {
        listeners.wait_for_stop(stop_signals, parent, [&service] {
            return service.stop_requested();
        });
    }
    // Must come before the listeners are stopped: after a signal the flag is not yet set, and
    // handlers in a long pause would hold up the end until their delay ran out.
    service.request_stop();
    listeners.stop();
    return 0;
}
