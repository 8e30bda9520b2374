// job_file_backend: a CUPS backend for the receipt tests' private scheduler. A queue whose
// device is "jobfile:<folder>" hands it each job; it writes the job's document, byte for
// byte, as <folder>/<job id>.job and the job's title and document type as <job id>.info.
// The .info file comes first and the document appears by a rename, so a test that sees the
// .job file sees the whole job.
//
// Called as a CUPS backend: job-id user title copies options [file]; without a file the
// document comes on standard input. Without arguments it names its device, as backends do.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;
constexpr const char* kScheme = "jobfile:";

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool write_text(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = write_all(fd, text.data(), text.size());
    return close(fd) == 0 && ok;
}

bool copy(int in, const std::string& path) {
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0 || !write_all(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    return close(out) == 0 && ok;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "ERROR: %s\n", text.c_str());
    return kBackendFailed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        std::printf("file jobfile \"Unknown\" \"Job file of the receipt tests\"\n");
        return kBackendOk;
    }
    if (argc < 6 || argc > 7) {
        return fail("usage: job_file_backend job-id user title copies options [file]");
    }
    const char* uri = std::getenv("DEVICE_URI");
    if (!uri || std::strncmp(uri, kScheme, std::strlen(kScheme)) != 0) {
        return fail("no jobfile: device URI");
    }
    std::string folder = uri + std::strlen(kScheme);
    std::string job = folder + "/" + argv[1];
    const char* type = std::getenv("CONTENT_TYPE");
    if (!write_text(job + ".info", std::string("title=") + argv[3] +
                                       "\ncontent-type=" + (type ? type : "") + "\n")) {
        return fail("cannot write " + job + ".info");
    }
    int in = argc == 7 ? open(argv[6], O_RDONLY) : STDIN_FILENO;
    if (in < 0) {
        return fail(std::string("cannot open ") + argv[6]);
    }
    bool copied = copy(in, job + ".part");
    if (in != STDIN_FILENO) {
        close(in);
    }
    if (!copied || std::rename((job + ".part").c_str(), (job + ".job").c_str()) != 0) {
        return fail("cannot write " + job + ".job");
    }
    return kBackendOk;
}
