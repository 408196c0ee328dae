// velq-sweep: tables and plots of many loading-coil designs, each number
// the one velq's dialogue prints for the same four answers.
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sweep/sweep.h"

namespace {

int refuse(const std::string& message) {
    std::fprintf(stderr, "velq-sweep: %s\n%s", message.c_str(), velq::sweep::kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velq::sweep;
#ifdef _WIN32
    // The formats choose their own line ends (CR LF for CSV): the standard
    // handles must not add a CR of their own.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    CommandLine line = parse_command_line(argc, argv, isatty(1) != 0, isatty(2) != 0);
    switch (line.outcome) {
    case CommandLine::Help:
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Version:
        std::printf("velq-sweep %s\n", VELQ_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Bad:
        return refuse(line.error);
    case CommandLine::Run:
        break;
    }
    Job& job = line.job;

    // The input and its first record come before the output is opened, so
    // that a file that cannot be read or a bad header writes nothing.
    CsvReader reader;
    CsvColumns columns;
    std::vector<std::string> first;
    bool have_first = false;
    if (job.from_csv) {
        reader.file = job.input_path == "-" ? stdin : std::fopen(job.input_path.c_str(), "rb");
        if (!reader.file) return refuse("--input \"" + job.input_path + "\": " + std::strerror(errno));
        have_first = read_record(reader, first);
        if (reader.failed) return refuse("--input \"" + job.input_path + "\": " + std::strerror(errno));
        if (have_first) {
            std::string error;
            columns = columns_from_first_record(first, error);
            if (!error.empty()) return refuse("--input \"" + job.input_path + "\": " + error);
        }
    }
    std::FILE* out = stdout;
    if (job.from_csv && job.input_path != "-" && !job.output_path.empty() && job.output_path != "-") {
        // Opening the output would empty the input before it is read.
        struct stat in_stat {}, out_stat {};
        if (::stat(job.input_path.c_str(), &in_stat) == 0 && ::stat(job.output_path.c_str(), &out_stat) == 0 &&
            in_stat.st_dev == out_stat.st_dev && in_stat.st_ino == out_stat.st_ino)
            return refuse("--output \"" + job.output_path + "\" is the input file");
    }
    if (!job.output_path.empty() && job.output_path != "-") {
        out = std::fopen(job.output_path.c_str(), "wb");
        if (!out) return refuse("--output \"" + job.output_path + "\": " + std::strerror(errno));
    }
    static char buffer[1 << 16];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    const int status = run_job(job, out, job.from_csv ? &reader : nullptr, columns,
                               have_first && !columns.header ? &first : nullptr);
    if (out != stdout && std::fclose(out) != 0 && status == 0) {
        std::fprintf(stderr, "velq-sweep: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}
