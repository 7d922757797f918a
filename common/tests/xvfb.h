// For tests on a real X server: starts an Xvfb of the test's own, on a
// display that the server picks itself, so parallel runs never meet.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The display number, or -1 when no server started. options go to Xvfb.
inline int StartXvfb(pid_t* server, const std::vector<std::string>& options = {}) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  *server = fork();
  if (*server == 0) {
    close(fds[0]);
    std::vector<std::string> words = {"Xvfb",      "-displayfd",  std::to_string(fds[1]),
                                      "-nolisten", "tcp",         "-screen",
                                      "0",         "1280x1024x24"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? -1 : std::atoi(number.c_str());
}

inline void StopXvfb(pid_t server) {
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}
