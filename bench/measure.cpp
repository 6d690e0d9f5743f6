// bench/measure.cpp - children run and measured through fork, exec and wait4.
#include "bench/measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int requests = -1, replies = -1;  // the launcher's pipes; -1 when there is none
// The launcher's process id; while it is -1, RunMeasured forks from the caller itself.
pid_t launcher = -1;

// Forks and execs one command in `folder` and reaps it with wait4, which returns its rusage with
// its status; argv is built before fork so the child only opens, duplicates, changes folder and
// execs.
Cost Launch(const std::vector<std::string>& command, const std::string& folder,
            const std::string& log) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) return Cost();
  if (child == 0) {
    // When the log cannot be opened the child keeps the parent's stdout and stderr.
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    // 126 for a folder that cannot be entered, 127 for a program that cannot be run; either leaves
    // ok false, since ok needs status 0.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // A failed fork or wait gives the default Cost: all figures zero and ok false.
  if (wait4(child, &status, 0, &usage) != child) return Cost();
  Cost cost;
  cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  cost.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  cost.peakMiB = double(usage.ru_maxrss) / 1024;  // KiB on Linux
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return cost;
}

// Loops because write may take fewer bytes than asked; 0 or an error returns false.
bool WriteAll(int fd, const void* data, size_t size) {
  for (const char* p = static_cast<const char*>(data); size > 0;) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// read returning 0 means the other end closed the pipe, which is how ServeRequests learns to stop.
bool ReadAll(int fd, void* data, size_t size) {
  for (char* p = static_cast<char*>(data); size > 0;) {
    ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

// A request: the number of strings, then each as its length and its bytes: the folder, the
// log, then the command.
bool SendRequest(int fd, const std::vector<std::string>& strings) {
  // Lengths go in this machine's byte order, which both ends share since the launcher is a fork of
  // the same binary.
  std::string message;
  auto put = [&message](uint32_t v) { message.append(reinterpret_cast<const char*>(&v), 4); };
  put(uint32_t(strings.size()));
  for (const std::string& s : strings) {
    put(uint32_t(s.size()));
    message += s;
  }
  return WriteAll(fd, message.data(), message.size());
}

// False on a short read or when fewer than three strings arrive, since a request needs the folder,
// the log and at least the program.
bool ReceiveRequest(int fd, std::vector<std::string>& strings) {
  uint32_t count = 0;
  if (!ReadAll(fd, &count, 4)) return false;
  strings.assign(count, "");
  for (std::string& s : strings) {
    uint32_t size = 0;
    if (!ReadAll(fd, &size, 4)) return false;
    s.resize(size);
    if (size && !ReadAll(fd, &s[0], size)) return false;
  }
  return strings.size() >= 3;
}

// Runs in the forked launcher: one request at a time, its Cost written back as raw bytes, until
// the request pipe closes or a reply fails; _exit leaves without running the parent's exit
// handlers or flushing its copied stdio buffers.
[[noreturn]] void ServeRequests(int in, int out) {
  std::vector<std::string> strings;
  while (ReceiveRequest(in, strings)) {
    std::vector<std::string> command(strings.begin() + 2, strings.end());
    Cost cost = Launch(command, strings[0], strings[1]);
    if (!WriteAll(out, &cost, sizeof cost)) break;
  }
  _exit(0);
}

}  // namespace

// Two pipes, down for requests and up for replies; each side closes the ends it does not use, so
// closing `requests` in StopLauncher gives the launcher end of file.
void StartLauncher() {
  int down[2], up[2];
  if (pipe(down) != 0) return;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  pid_t child = fork();
  if (child == 0) {
    close(down[1]);
    close(up[0]);
    // ServeRequests never returns, so the child never reaches the parent's code below.
    ServeRequests(down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  // With fork failed the parent's ends are closed too and launcher stays -1, so RunMeasured falls
  // back to forking directly.
  if (child < 0) {
    close(down[1]);
    close(up[0]);
    return;
  }
  launcher = child;
  requests = down[1];
  replies = up[0];
}

// Closing the request pipe ends the launcher's loop; waitpid then reaps it before the globals are
// reset.
void StopLauncher() {
  if (launcher < 0) return;
  close(requests);
  close(replies);
  waitpid(launcher, nullptr, 0);
  launcher = requests = replies = -1;
}

Cost RunMeasured(const std::vector<std::string>& command, const std::string& folder,
                 const std::string& log) {
  if (launcher < 0) return Launch(command, folder, log);
  std::vector<std::string> strings = {folder, log};
  strings.insert(strings.end(), command.begin(), command.end());
  Cost cost;
  // Any failure on either pipe gives the default, failed Cost.
  if (!SendRequest(requests, strings) || !ReadAll(replies, &cost, sizeof cost)) return Cost();
  return cost;
}

void AddStep(Cost& total, const Cost& step) {
  total.wall += step.wall;
  total.cpu += step.cpu;
  total.peakMiB = std::max(total.peakMiB, step.peakMiB);
  total.ok = total.ok && step.ok;
}

namespace {

// Sorts its own copy; an even count takes the mean of the middle two, so 1, 2, 3 and 10 give 2.5.
// It needs at least one value, which MedianCost ensures.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Each figure's median is taken on its own, so wall, cpu and peak may come from different runs;
// with no successful run the result is a failed Cost of zeros.
Cost MedianCost(const std::vector<Cost>& runs) {
  std::vector<double> wall, cpu, peak;
  for (const Cost& c : runs)
    if (c.ok) {
      wall.push_back(c.wall);
      cpu.push_back(c.cpu);
      peak.push_back(c.peakMiB);
    }
  Cost median;
  if (wall.empty()) return median;
  median.wall = Median(wall);
  median.cpu = Median(cpu);
  median.peakMiB = Median(peak);
  median.ok = true;
  return median;
}

// Checks each colon-separated PATH entry for an executable `name`; without PATH it tries /usr/bin
// and /bin.
bool FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}
