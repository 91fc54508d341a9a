// Test helper: child processes with a folder, extra environment and captured output.
#include "support/process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/host_files.hpp"

extern char** environ;

namespace qor::testing {
namespace {

// A temporary file that receives one output stream of the child; closed and removed on
// every path out of RunProcess.
class CaptureFile {
 public:
  explicit CaptureFile(const char* pattern) : name_(pattern) {
    fd_ = ::mkstemp(name_.data());
    if (fd_ < 0) throw std::runtime_error("cannot make output files");
  }
  ~CaptureFile() {
    CloseFd();
    ::unlink(name_.c_str());
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  int Fd() const { return fd_; }
  void CloseFd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string Contents() const { return ReadHostString(name_); }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::map<std::string, std::string>& env) {
  CaptureFile out("/tmp/qor-e2e-out-XXXXXX");
  CaptureFile err("/tmp/qor-e2e-err-XXXXXX");

  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!env.count(name)) environment.push_back(entry);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore = {program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argStore) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out.Fd(), 1) < 0 || ::dup2(err.Fd(), 2) < 0 ||
        ::chdir(cwd.c_str()) != 0) {
      ::_exit(127);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  out.CloseFd();
  err.CloseFd();
  ProcessResult result;
  // A failed wait says nothing about how the child ended: never report it as success.
  result.exitCode = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = out.Contents();
  result.err = err.Contents();
  return result;
}

}  // namespace qor::testing
